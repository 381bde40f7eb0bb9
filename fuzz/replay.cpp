// The binary archive (BinaryReader) inside the replay container.
#include <sstream>
#include <vector>

#include "FuzzSupport.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/Replay/ReplayableObject.h"

namespace {

// Reads a record the way the game's objects do: a count, then that many keyframes.
class Recorded : public Orvane::ReplayableObject {
public:
    void setTime(float, float) override {}
    void addKeyframe(float) override {}
    void clearKeyframes() override { mKeys.clear(); }
    void clearKeyframesAfter(float) override {}
    void serializeToBinary(Orvane::BinaryWriter&) override {}
    float buildFromBinary(Orvane::BinaryReader& reader) override
    {
        std::string name;
        reader.Read(name);
        // The 4 matches the size in bytes of each float key read below. A count of zero skips the
        // loop and leaves an empty record.
        const std::int32_t count = reader.ReadCount(4);
        std::vector<float> keys;
        for (std::int32_t i = 0; i < count; ++i) {
            float t = 0;
            reader.Read(t);
            keys.push_back(t);
        }
        // The keys gather in a local vector and are swapped in only once all of them are read, so
        // a Read that throws part way leaves mKeys as it was.
        mKeys.swap(keys);
        // The length is the last key in stream order, not the largest: keys 0, 2, 1.5 give 1.5.
        return mKeys.empty() ? 0.0f : mKeys.back();
    }

private:
    std::vector<float> mKeys;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    Orvane::ReplayManager manager;
    Recorded a;
    Recorded b;
    manager.addReplayObject(&a);
    manager.addReplayObject(&b);
    std::istringstream in(FuzzSupport::text(data, size));
    try {
        manager.overwriteWithStreamData(in);
    } catch (const std::exception&) {
    }
    return 0;
}
