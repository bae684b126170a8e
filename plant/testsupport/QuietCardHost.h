#pragma once

// A plant card for the tests of its state: it saves nothing, reads no tab
// again and tells nothing.

#include "plant/core/CardState.h"

namespace quendal::planttest {

class QuietCardHost : public plant::CardHost {
public:
    void saveGeneral() override {}
    void refresh(int) override {}
    void saveFailed(const QString&) override {}
};

} // namespace quendal::planttest
