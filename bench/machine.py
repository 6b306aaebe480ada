"""One line naming the machine a benchmark ran on, since its figures only compare within it."""
import os
import platform


def _cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


def _ram_gib():
    try:
        with open("/proc/meminfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    return int(line.split()[1]) / 1024 / 1024
    except OSError:
        pass
    return 0.0


def _ranges(cpus):
    """0,1,2,3,7 as 0-3,7."""
    parts, run = [], []
    for cpu in sorted(cpus):
        if run and cpu != run[-1] + 1:
            parts.append(run)
            run = []
        run.append(cpu)
    if run:
        parts.append(run)
    return ",".join(str(r[0]) if len(r) == 1 else "%d-%d" % (r[0], r[-1]) for r in parts)


def describe(pinned):
    usable = os.sched_getaffinity(0)
    text = ("Machine: %s; os.cpu_count() %d, this process may use %d (CPUs %s); RAM %.1f GiB; "
            "kernel %s; load average %.2f at start"
            % (_cpu_model(), os.cpu_count(), len(usable), _ranges(usable), _ram_gib(),
               platform.release(), os.getloadavg()[0]))
    if pinned:
        text += "; every command pinned with taskset -c %s" % pinned
    return text
