# Build of the 32-bit Linux executable with the host's g++ and Debian's g++-multilib, which
# proves that the tool reads files and tells inode numbers beyond 32 bits in a 32-bit process.
# Only the tool: GoogleTest is installed 64-bit, so configure with -DTOLVARN_TESTS=OFF.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# Given on the command line, CMAKE_CXX_FLAGS would replace these and with them -m32: add flags
# through the CXXFLAGS environment variable, which CMake puts in front of them. In the compile
# flags, -m32 reaches the link of every executable as well.
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
