// Placeholder so the game library has a translation unit before its components land.
namespace game {
int placeholder() { return 0; }
}
