#pragma once

#include <cstdint>
#include <vector>

#include "Orvane/Graphics/PositionTextureColorVert.h"

namespace Plonko {

// Vertices and 16-bit indices that the level drawing appends bodies, ropes,
// tracks and springs to, drawn as one triangle list per flush. The arrays
// have a fixed capacity: a piece that would not fit first draws what is
// queued (same texture and state, so the picture is the same), and a piece
// larger than the whole batch is refused with a log line.
class GeometryBatch {
public:
    // What the game screen's batch holds.
    static constexpr int GameScreenVertices = 10000;
    static constexpr int GameScreenIndices = 50000;
    // Indices are 16 bits.
    static constexpr int MaxVertices = 65536;

    // Vertex capacity is limited to MaxVertices; both at least 1.
    GeometryBatch(int vertexCapacity = GameScreenVertices, int indexCapacity = GameScreenIndices);

    // Makes room for `vertices` more vertices and `indices` more indices,
    // flushing when they would not fit. False (logged) when the piece could
    // never fit or a count is negative; nothing is then to be appended.
    bool makeRoom(int vertices, int indices);

    // The next free vertex and index slots; the appender advances the counts.
    Orvane::PositionTextureColorVert* verts() { return mVerts.data(); }
    unsigned short* indices() { return mIndices.data(); }
    int& vertCount() { return mVertCount; }
    int& indexCount() { return mIndexCount; }

    int getVertexCapacity() const { return static_cast<int>(mVerts.size()); }
    int getIndexCapacity() const { return static_cast<int>(mIndices.size()); }

    // Draws what is queued (nothing when empty) and empties the batch.
    void flush();
    // Whether the bound texture repeats across what the batch draws, as the
    // fills and ropes do (the default), or is one picture kept to its own
    // edges, as a car's skin is: repeated, its far edge would bleed into
    // its outline. Holds for the flushes until changed.
    void setTiled(bool tiled) { mTiled = tiled; }
    // Empties the batch without drawing.
    void clear();

    // Vertices and indices handed to GL by flush since the counters were last reset.
    long getSubmittedVertices() const { return mSubmittedVertices; }
    long getSubmittedIndices() const { return mSubmittedIndices; }
    void resetSubmittedCounts() { mSubmittedVertices = mSubmittedIndices = 0; }

private:
    std::vector<Orvane::PositionTextureColorVert> mVerts;
    std::vector<unsigned short> mIndices;
    int mVertCount = 0;
    int mIndexCount = 0;
    long mSubmittedVertices = 0;
    long mSubmittedIndices = 0;
    bool mTiled = true;
};

} // namespace Plonko
