// The module's one application object. It stands for the framework object a
// Windows host expects the module to carry: constructed at load, destroyed
// at unload, with no behaviour of its own.
namespace kelvra::boundary {
namespace {

class Application {
public:
    Application() = default;
    ~Application() = default;
};

[[maybe_unused]] Application the_application;

}  // namespace
}  // namespace kelvra::boundary
