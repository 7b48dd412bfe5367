#include "rules/RuleEngine.h"

// Not written yet: the engine decides nothing so far.
namespace rules {

struct RuleEngine::Impl {};

RuleEngine::RuleEngine(const Setup&) : m_impl(std::make_unique<Impl>()) {}
RuleEngine::~RuleEngine() = default;

std::vector<Decision> RuleEngine::poll(const Poll&) {
    return {};
}

bool RuleEngine::empty() const {
    return true;
}

std::string DecisionLine(const Decision&, const std::string&) {
    return {};
}

}  // namespace rules
