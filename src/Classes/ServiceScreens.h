#pragma once

// Hands the app services' overlays to the screens' factory: the text entry
// (id 23) and the car post preview (id 24). Neither is rebuilt from a
// suspend file.
class ServiceScreens {
public:
    static void registerMakers();
};
