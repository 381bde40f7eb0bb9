#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Plonko {

// The files of one best-time ghost (base + ".carreplay", ".carinfo" and,
// for a custom skin, ".png") kept as one unit, so a kill while a new ghost
// is saved leaves the old set or the new one, never a mix.
//
// A write stages every member beside its place (name + ".next", synced; a
// name of the writer's own, where nothing a player put is written through),
// then writes the manifest base + ".ghostset" (each member's extension, size
// and checksum) atomically: that rename is the moment the new set counts.
// Only then are the staged members renamed into place. A reader first
// settles the set: a member that does not match the manifest is replaced by
// its staged copy when that one matches (finishing a write cut short), and
// a set that still does not match is refused. A set without a manifest was
// written before the manifest existed (or is a reference ghost) and is read
// as it is; anything at the manifest's name that cannot be read (a folder, a
// FIFO, a link that leads nowhere) is a damaged manifest, not a missing one.
//
// The files are the player's own run: a refused set is never deleted. Its
// reader either vouches for it by other means and has the manifest made anew
// (rebuildManifest), or keeps its files aside (keepAside).
//
// A write may also be staged ahead of what it must count with (a best time
// stored in the database): stage() stages the members and writes, beside
// the manifest, a pending one (base + ".ghostset.next") that names them and
// what they wait for. Nothing counts yet; publishStaged() makes the
// set count as write() does, dropStaged() forgets it.
//
// Another user's file in a set (FileHelper::refusedToThisUser, as a backup
// restored by root leaves it) leaves the set as it is: it is never kept
// aside, made anew or written over (LeftAsItIs).
class GhostFileSet {
public:
    struct Member {
        std::string mExtension; // ".carreplay", ".carinfo", ".png"
        std::string mBytes;
    };
    static const char* const kManifestExtension; // ".ghostset"
    // The pending manifest's name adds this to the manifest's.
    static const char* const kStagedSuffix; // ".next"

    // What a staged write waits for: the level whose best time it is the
    // ghost of, and that best time (ms).
    struct Staged {
        std::string mLevel;
        std::int32_t mBestTime = 0;
    };

    // Thrown by a write to a set left as it is (leftAsItIs).
    class LeftAsItIs : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // The first file of the set (a member, a staged copy, the manifest or
    // the pending one) this user may not read or write, as "<file> (<the
    // system's words>)"; "" when there is none.
    static std::string leftAsItIs(const std::string& base);

    // Throws std::runtime_error when a step fails (std::system_error with
    // the errno of the call the system refused, where one did; LeftAsItIs,
    // before anything is written, for a set left as it is); the set on the
    // disk is then the old one or, past the manifest, the new one once
    // settled. A pending manifest goes once the set is written.
    static void write(const std::string& base, const std::vector<Member>& members);

    // Stages the members as write() does and writes the pending manifest
    // with what they wait for; the set before still counts. Throws as write()
    // does.
    static void stage(const std::string& base, const std::vector<Member>& members, const Staged& waitsFor);
    // What the staged write at base waits for; nothing when no pending
    // manifest is there or it cannot be read.
    static std::optional<Staged> staged(const std::string& base);
    // Makes the staged write the set, as write() does from its manifest on
    // (a reader finishes what a stop leaves), and removes the pending
    // manifest. Throws as write() does, leaving it.
    static void publishStaged(const std::string& base);
    // Removes the pending manifest: the staged members never counted, and the
    // next write reuses their names.
    static void dropStaged(const std::string& base);

    // True when the files at base form a whole set (or one from before the
    // manifest); false when they do not belong together.
    static bool settle(const std::string& base);

    // A manifest of the members now in place, the old one (or whatever stands
    // at its name) kept aside first (FileHelper::moveAside). Only for a set
    // its reader has checked by other means. False, logged, when the replay
    // or the car information cannot be read, or the manifest not replaced.
    static bool rebuildManifest(const std::string& base);

    // Renames every file of the set (members, staged copies, the manifest)
    // to <file>.backup-<time>, each logged with why; one that cannot be
    // renamed stays and is logged too, and so does the manifest then, so
    // that what stays is still refused. A set left as it is stays whole.
    static void keepAside(const std::string& base, const std::string& why);

    // What a keep-aside cut short leaves when the replay went and another
    // file did not (a member that could not be moved, the manifest): no
    // reader looks for a set without its replay, so the look-up of a level's
    // ghost calls this first. A manifest that refuses what is left has the
    // rest kept aside (true); a write cut short is finished instead, and
    // staged copies without a manifest are a write's that never counted,
    // which the next write reuses.
    static bool keepAsideRemains(const std::string& base);

    // The most any file of a set, a staged member or the manifest, adds to
    // the base's name when it is written through its temporary file and a
    // folder found at the temporary's name is kept aside.
    static std::size_t longestSuffix();
};

} // namespace Plonko
