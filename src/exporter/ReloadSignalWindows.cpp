#include "exporter/ReloadSignal.h"

// Windows sends a console program no signal that asks for a reload: POST
// /-/reload is the way there.
struct ReloadSignal::Impl {};

ReloadSignal::ReloadSignal(std::function<void()>) : m_impl(std::make_unique<Impl>()) {}

ReloadSignal::~ReloadSignal() = default;
