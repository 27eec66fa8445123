// Anchor of the resource library; the resources themselves are compiled in by CMake.
namespace tmsl {
int resourcesLinked() { return 1; }
}
