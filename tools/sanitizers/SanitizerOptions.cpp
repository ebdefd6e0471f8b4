// The sanitizer build's runtime settings, compiled into each of its programs (the test programs
// and the standalone application), so that a test run by hand, ctest and the standalone started
// by a test with a bare environment all check the same things. Settings given in ASAN_OPTIONS,
// LSAN_OPTIONS or UBSAN_OPTIONS still win over these.

// intercept_tls_get_addr=0: with the interception on, the runtime notes where each thread's block
// of a loaded library's thread-local storage begins by guessing at the allocator's layout. Our
// glibc's layout is not the one it guesses; a block that happens to start 16 bytes into a page is
// taken for a header, and the leak check at exit then reads an "extent" made of whatever lies
// there and crashes ("Tracer caught signal 11"), now and then, after a test that passed. Those
// blocks come from malloc, so the check still reaches them, and what they point to, through the
// thread's vector of them.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:"
           "intercept_tls_get_addr=0";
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
