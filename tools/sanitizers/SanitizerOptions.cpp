// The sanitizer build's runtime settings, compiled into each of its programs (the test programs
// and the standalone application), so that a test run by hand, ctest and the standalone started
// by a test with a bare environment all check the same things. Settings given in ASAN_OPTIONS,
// LSAN_OPTIONS or UBSAN_OPTIONS still win over these.

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1";
}

// Only third-party libraries are suppressed; the file says what each one keeps and why.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" VELLUMBRA_LSAN_SUPPRESSIONS;
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
