#pragma once

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Plonko/Screens/PlonkoScreen.h"

namespace PlonkoTest {

// A screen that does nothing but stand on the stack under an id: the place of
// a screen a test only needs to see reached or lying underneath.
class StubScreen : public Plonko::PlonkoScreen {
public:
    explicit StubScreen(unsigned int id) : PlonkoScreen(id) {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void saveState(Orvane::BinaryWriter&) override {}
    void restoreState(Orvane::BinaryReader&) override {}
};

} // namespace PlonkoTest
