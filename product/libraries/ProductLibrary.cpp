// Stand-in for one of the product's libraries (editor, effects, ...): a real
// shared library that names itself. COMPONENT_NAME and ORLISTO_VERSION come
// from the build.
#ifdef _WIN32
#define LIBRARY_EXPORT extern "C" __declspec(dllexport)
#else
#define LIBRARY_EXPORT extern "C" __attribute__((visibility("default")))
#endif

LIBRARY_EXPORT const char* OrlistoComponentName() { return COMPONENT_NAME; }

LIBRARY_EXPORT const char* OrlistoComponentVersion() { return ORLISTO_VERSION; }
