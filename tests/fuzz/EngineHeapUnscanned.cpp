// The Automerge engine (SpiderMonkey) keeps its objects in a garbage-collected heap that LeakSanitizer does
// not scan, so after an input that reached the engine every block only that heap points to (the engine's own,
// and what our hosts hand it) reads as leaked. Targets over the shared model link this and check no leaks;
// AddressSanitizer's other checks stay on.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}
