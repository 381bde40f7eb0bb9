#include "Plonko/GhostFileSet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileChecksum.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"

namespace Plonko {

const char* const GhostFileSet::kManifestExtension = ".ghostset";
const char* const GhostFileSet::kStagedSuffix = ".next";

namespace {

const char* const kStagedSuffix = GhostFileSet::kStagedSuffix;
const char* const kMemberExtensions[] = {".carreplay", ".carinfo", ".png"};
// A ghost's files are a few hundred kilobytes; a manifest names at most three.
constexpr std::uint64_t kMaxMemberBytes = 64ull * 1024 * 1024;
constexpr std::uint64_t kMaxManifestBytes = 4096;

struct Entry {
    std::string extension;
    std::uint32_t size = 0;
    std::uint32_t checksum = 0;
};

bool knownExtension(const std::string& extension)
{
    for (const char* known : kMemberExtensions) {
        if (extension == known) return true;
    }
    return false;
}

bool matches(const std::string& path, const Entry& entry)
{
    std::string bytes;
    if (!Orvane::FileHelper::readWholeFile(path, bytes, kMaxMemberBytes)) return false;
    return bytes.size() == entry.size && Orvane::FileChecksum::of(bytes) == entry.checksum;
}

// The manifest's bytes for these members; throws for one that is no ghost file.
std::string manifestOf(const std::string& base, const std::vector<GhostFileSet::Member>& members)
{
    std::ostringstream manifest(std::ios::binary);
    Orvane::BinaryWriter writer(manifest);
    writer.Write(static_cast<std::int32_t>(members.size()));
    for (const GhostFileSet::Member& member : members) {
        if (!knownExtension(member.mExtension) || member.mBytes.size() > kMaxMemberBytes) {
            throw std::runtime_error("not a ghost file: " + base + member.mExtension);
        }
        writer.Write(member.mExtension);
        writer.Write(static_cast<std::uint32_t>(member.mBytes.size()));
        writer.Write(Orvane::FileChecksum::of(member.mBytes));
    }
    return manifest.str();
}

// False for a manifest's bytes that name something else.
bool parseManifest(const std::string& bytes, std::vector<Entry>& entries)
{
    try {
        std::istringstream in(bytes, std::ios::binary);
        Orvane::BinaryReader reader(in);
        const std::int32_t count = reader.ReadCount(12);
        if (count < 1 || count > 3) return false;
        for (std::int32_t i = 0; i < count; ++i) {
            Entry entry;
            reader.Read(entry.extension);
            reader.Read(entry.size);
            reader.Read(entry.checksum);
            if (!knownExtension(entry.extension)) return false;
            entries.push_back(entry);
        }
        return reader.getBytesLeft() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// False for a manifest that cannot be read or names something else.
bool readManifest(const std::string& path, std::vector<Entry>& entries)
{
    std::string bytes;
    return Orvane::FileHelper::readWholeFile(path, bytes, kMaxManifestBytes) && parseManifest(bytes, entries);
}

// The system's refusal (its errno, 0 where none is known) goes with the
// failure: the player is told a full disk as such.
[[noreturn]] void refuse(int error, const std::string& what)
{
    if (error != 0) throw std::system_error(error, std::generic_category(), what);
    throw std::runtime_error(what);
}

} // namespace

std::string GhostFileSet::leftAsItIs(const std::string& base)
{
    std::vector<std::string> paths = {base + kManifestExtension, base + kManifestExtension + kStagedSuffix};
    for (const char* extension : kMemberExtensions) {
        paths.push_back(base + extension);
        paths.push_back(base + extension + kStagedSuffix);
    }
    for (const std::string& path : paths) {
        if (const int refusal = Orvane::FileHelper::refusedToThisUser(path)) {
            return path + " (" + std::strerror(refusal) + ")";
        }
    }
    return std::string();
}

namespace {

// The members staged beside their places, for a manifest to name (the set
// before still counts). Throws as GhostFileSet::write does.
void stageMembers(const std::string& base, const std::vector<GhostFileSet::Member>& members)
{
    const std::string left = GhostFileSet::leftAsItIs(base);
    if (!left.empty()) throw GhostFileSet::LeftAsItIs("the ghost's files are left as they are: " + left);
    // A write cut short earlier is finished first, so its staged copies are
    // not overwritten while the manifest still names them; what a keep-aside
    // cut short left is kept aside, not written over.
    if (!GhostFileSet::keepAsideRemains(base)) GhostFileSet::settle(base);
    int error = 0;
    for (const GhostFileSet::Member& member : members) {
        // The staged name is the writer's own: nothing there is written through.
        const std::string staged = base + member.mExtension + kStagedSuffix;
        if (!Orvane::FileHelper::replaceOwnFile(staged, member.mBytes, &error)) {
            refuse(error, "cannot write " + staged);
        }
    }
}

// The manifest in place, then the members it names: the set counts from the
// manifest's rename on, and a reader finishes what a stop leaves.
void putInPlace(const std::string& base, const std::string& manifest)
{
    int error = 0;
    if (!Orvane::FileHelper::replaceWholeFile(base + GhostFileSet::kManifestExtension, manifest, &error)) {
        refuse(error, "cannot write " + base + GhostFileSet::kManifestExtension);
    }
    std::vector<Entry> entries;
    parseManifest(manifest, entries);
    for (const Entry& entry : entries) {
        const std::string path = base + entry.extension;
        if (std::rename((path + kStagedSuffix).c_str(), path.c_str()) != 0) {
            // One a stop left in place already.
            const int refusal = errno;
            if (!matches(path, entry)) refuse(refusal, "cannot put " + path + " in place");
        }
    }
    // A picture of the set before, when this one has none.
    for (const char* extension : kMemberExtensions) {
        bool member = false;
        for (const Entry& entry : entries) member = member || entry.extension == extension;
        if (!member) std::remove((base + extension).c_str());
    }
}

std::string pendingPath(const std::string& base)
{
    return base + GhostFileSet::kManifestExtension + kStagedSuffix;
}

} // namespace

void GhostFileSet::write(const std::string& base, const std::vector<Member>& members)
{
    const std::string manifest = manifestOf(base, members);
    stageMembers(base, members);
    putInPlace(base, manifest);
    dropStaged(base);
}

void GhostFileSet::stage(const std::string& base, const std::vector<Member>& members, const Staged& waitsFor)
{
    const std::string manifest = manifestOf(base, members);
    stageMembers(base, members);
    std::ostringstream pending(std::ios::binary);
    {
        Orvane::BinaryWriter writer(pending);
        writer.Write(waitsFor.mLevel);
        writer.Write(waitsFor.mBestTime);
        writer.Write(manifest);
    }
    // The game's own name, as the staged members': nothing there is written through.
    int error = 0;
    if (!Orvane::FileHelper::replaceOwnFile(pendingPath(base), pending.str(), &error)) {
        refuse(error, "cannot write " + pendingPath(base));
    }
}

namespace {

// The pending manifest's fields; false when it is missing or damaged.
bool readPending(const std::string& base, GhostFileSet::Staged& waitsFor, std::string& manifest)
{
    std::string bytes;
    if (!Orvane::FileHelper::readWholeFile(pendingPath(base), bytes, kMaxManifestBytes)) return false;
    try {
        std::istringstream in(bytes, std::ios::binary);
        Orvane::BinaryReader reader(in);
        reader.Read(waitsFor.mLevel);
        reader.Read(waitsFor.mBestTime);
        reader.Read(manifest);
        return reader.getBytesLeft() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::optional<GhostFileSet::Staged> GhostFileSet::staged(const std::string& base)
{
    Staged waitsFor;
    std::string manifest;
    if (!readPending(base, waitsFor, manifest)) return std::nullopt;
    return waitsFor;
}

void GhostFileSet::publishStaged(const std::string& base)
{
    Staged waitsFor;
    std::string manifest;
    if (!readPending(base, waitsFor, manifest)) refuse(0, "cannot read " + pendingPath(base));
    const std::string left = leftAsItIs(base);
    if (!left.empty()) throw LeftAsItIs("the ghost's files are left as they are: " + left);
    putInPlace(base, manifest);
    dropStaged(base);
}

void GhostFileSet::dropStaged(const std::string& base)
{
    const std::string pending = pendingPath(base);
    if (std::remove(pending.c_str()) != 0 && errno != ENOENT) {
        Orvane::Log::errorf("the pending ghost manifest {%s} cannot be removed: %s", pending.c_str(),
                            std::strerror(errno));
    }
}

bool GhostFileSet::settle(const std::string& base)
{
    const std::string manifestPath = base + kManifestExtension;
    if (!Orvane::FileHelper::entryExists(manifestPath)) return true;
    std::vector<Entry> entries;
    if (!readManifest(manifestPath, entries)) {
        Orvane::Log::errorf("the ghost set %s has a damaged manifest", base.c_str());
        return false;
    }
    for (const Entry& entry : entries) {
        const std::string path = base + entry.extension;
        if (matches(path, entry)) continue;
        // Only a file the write staged itself, never a link or whatever else a player put at its name.
        const std::string staged = path + kStagedSuffix;
        struct stat st;
        if (::lstat(staged.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !matches(staged, entry) ||
            std::rename(staged.c_str(), path.c_str()) != 0) {
            Orvane::Log::errorf("the ghost file %s does not belong to its set", path.c_str());
            return false;
        }
    }
    return true;
}

namespace {

// Whether the set is left as it is (logged, with what is to be done to it).
bool leftAlone(const std::string& base, const char* what)
{
    const std::string left = GhostFileSet::leftAsItIs(base);
    if (left.empty()) return false;
    Orvane::Log::warningf("the ghost set %s is left as it is, not %s: %s cannot be read or written", base.c_str(),
                          what, left.c_str());
    return true;
}

} // namespace

bool GhostFileSet::rebuildManifest(const std::string& base)
{
    if (leftAlone(base, "given a manifest made anew")) return false;
    std::vector<Member> members;
    for (const char* extension : kMemberExtensions) {
        Member member{extension, std::string()};
        if (Orvane::FileHelper::readWholeFile(base + extension, member.mBytes, kMaxMemberBytes)) {
            members.push_back(std::move(member));
        } else if (member.mExtension != ".png") {
            Orvane::Log::errorf("the ghost set %s has no readable %s; its manifest is not made anew", base.c_str(),
                                extension);
            return false;
        }
    }
    const std::string manifestPath = base + kManifestExtension;
    if (Orvane::FileHelper::entryExists(manifestPath)) {
        const std::string kept = Orvane::FileHelper::moveAside(manifestPath);
        if (kept.empty()) {
            Orvane::Log::errorf("the manifest {%s} could not be kept aside; it is not made anew", manifestPath.c_str());
            return false;
        }
        Orvane::Log::warningf("the manifest {%s} is kept as {%s}", manifestPath.c_str(), kept.c_str());
    }
    if (!Orvane::FileHelper::replaceWholeFile(manifestPath, manifestOf(base, members))) {
        Orvane::Log::errorf("the manifest {%s} could not be written", manifestPath.c_str());
        return false;
    }
    Orvane::Log::warningf("the ghost set %s has a manifest made anew of its %d files", base.c_str(),
                          static_cast<int>(members.size()));
    return true;
}

bool GhostFileSet::keepAsideRemains(const std::string& base)
{
    if (Orvane::FileHelper::entryExists(base + ".carreplay") || !leftAsItIs(base).empty() ||
        !Orvane::FileHelper::entryExists(base + kManifestExtension) || settle(base)) {
        return false;
    }
    keepAside(base, "what was left of a ghost set that was being kept aside");
    return true;
}

void GhostFileSet::keepAside(const std::string& base, const std::string& why)
{
    if (leftAlone(base, "kept aside")) return;
    // The replay after its companions and the manifest last: one cut short
    // leaves the replay, which the next start finds and keeps aside with the
    // rest, and never a set that reads as one from before manifests.
    // A file that could not be moved keeps the manifest with it, for the
    // same reason: what stays is still refused, and kept aside next time.
    std::vector<std::string> paths;
    for (const char* extension : {".png", ".carinfo", ".carreplay"}) {
        paths.push_back(base + extension + kStagedSuffix);
        paths.push_back(base + extension);
    }
    const std::string manifest = base + kManifestExtension;
    paths.push_back(manifest);
    bool allMoved = true;
    for (const std::string& path : paths) {
        if (!Orvane::FileHelper::entryExists(path)) continue;
        if (path == manifest && !allMoved) {
            Orvane::Log::errorf("the ghost file {%s} stays with the files that could not be kept aside (%s)",
                                path.c_str(), why.c_str());
            continue;
        }
        const std::string kept = Orvane::FileHelper::moveAside(path);
        if (kept.empty()) {
            allMoved = false;
            Orvane::Log::errorf("the ghost file {%s} could not be kept aside (%s); it stays", path.c_str(), why.c_str());
        } else {
            Orvane::Log::warningf("the ghost file {%s} is kept as {%s}: %s", path.c_str(), kept.c_str(), why.c_str());
        }
    }
}

std::size_t GhostFileSet::longestSuffix()
{
    const std::size_t ending = Orvane::BinaryOutputFile::longestEnding();
    std::size_t longest = std::strlen(kManifestExtension) + std::strlen(kStagedSuffix) + ending;
    for (const char* extension : kMemberExtensions)
        longest = std::max(longest, std::strlen(extension) + std::strlen(kStagedSuffix) + ending);
    return longest;
}

} // namespace Plonko
