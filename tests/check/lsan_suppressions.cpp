// glibc does not free the search path that newlocale and setlocale build from LOCPATH. The
// tests that load the generated comma locale through LOCPATH would otherwise fail the leak
// check of the sanitizer build. LeakSanitizer reads this hook from the program; elsewhere it
// is never called.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:argz_add_sep\n";
}
