#pragma once

class BackendBridge;
class Plonko3ViewController;

// Files named by links (packs, skins) come through the backend client's
// downloads: https only and size-capped; the view controller installs them
// after the player agrees. Without a backend user every such link fails as
// a failed download does.
void connectContentDownloads(BackendBridge& backend, Plonko3ViewController& controller);
