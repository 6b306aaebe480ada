"""Makes sure the peers, GNU time and the fpc sources are installed: with apt-get when run as root,
otherwise by saying what to install."""
import os
import shutil
import subprocess
import sys

import fpc_corpus


def _universal_ctags():
    if not shutil.which("ctags"):
        return False
    version = subprocess.run(["ctags", "--version"], capture_output=True, text=True).stdout
    return version.startswith("Universal Ctags")


# Each package with the test that it is there; the test looks for what the benchmark runs, since
# a ctags of another flavour may own /usr/bin/ctags.
CHECKS = {
    "ripgrep": lambda: shutil.which("rg") is not None,
    "universal-ctags": _universal_ctags,
    "time": lambda: os.access("/usr/bin/time", os.X_OK),
    "util-linux": lambda: shutil.which("taskset") is not None,
    "fpc-source-3.2.2": lambda: os.path.isdir(fpc_corpus.FPC_SOURCE),
}


def _apt_install(packages):
    command = ["apt-get", "install", "-y", "--no-install-recommends"] + packages
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    # apt's progress goes to stderr so that stdout keeps only the tables.
    if subprocess.run(command, env=env, stdout=sys.stderr).returncode != 0:
        # The package lists may be missing or stale on a fresh machine.
        subprocess.run(["apt-get", "update"], env=env, stdout=sys.stderr, check=True)
        subprocess.run(command, env=env, stdout=sys.stderr, check=True)


def ensure(packages):
    missing = [name for name in packages if not CHECKS[name]()]
    if not missing:
        return
    if os.geteuid() != 0:
        sys.exit("missing: %s; install them with: sudo apt-get install %s"
                 % (", ".join(missing), " ".join(missing)))
    print("installing %s" % " ".join(missing), file=sys.stderr)
    _apt_install(missing)
    still = [name for name in missing if not CHECKS[name]()]
    if still:
        sys.exit("still missing after apt-get: %s" % ", ".join(still))
