#pragma once

#include <string>

namespace Plonko {

// One car skin.
class MaterialInfo {
public:
    MaterialInfo(const std::string& filename, bool builtIn, bool editable)
        : mFilename(filename), mBuiltIn(builtIn), mEditable(editable)
    {
    }

    // Image file name, such as "car_classic.jpg".
    std::string mFilename;
    // Ships with the game (image under "Content/Textures/Cars/"); false for a
    // skin in the user store's "/Materials/".
    bool mBuiltIn;
    // May be opened in the paint editor.
    bool mEditable;
};

} // namespace Plonko
