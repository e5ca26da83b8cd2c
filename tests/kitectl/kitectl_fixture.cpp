#include "kitectl/kitectl_fixture.h"

void KitectlTest::SetUp() {
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = false; });
    sim.Plug();
}

KitectlOptions KitectlTest::Options(const std::string& input) const {
    KitectlOptions options;
    options.root = sim.Root();
    options.input = input;
    return options;
}

KitectlResult KitectlTest::Run(const std::vector<std::string>& arguments,
                               const std::string& input) {
    return RunKitectl(arguments, Options(input));
}

std::string KitectlTest::HostPath(const std::string& relative) const {
    return sim.Root() + "/" + relative;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
