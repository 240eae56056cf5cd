// Fontconfig keeps its configuration and font caches for the life of the process, which the
// leak checker reports at exit; those allocations are fontconfig's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
