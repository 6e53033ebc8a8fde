// Linked into the fuzz targets that stop at the first undefined behaviour the sanitizer finds (an
// overflow, a bad shift, a misaligned read) instead of reporting it and going on: libFuzzer then keeps
// the input as a crash, so that a run reports it as failed.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
