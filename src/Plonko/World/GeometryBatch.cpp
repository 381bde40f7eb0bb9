/*
 * Collects triangles in fixed arrays: an appender calls makeRoom before it reads the counts, since
 * that call may flush and set them back to zero.
 */
#include "Plonko/World/GeometryBatch.h"

#include <algorithm>

#include "Orvane/IO/Log.h"
#include "Plonko/World/DrawBodyHelper.h"

namespace Plonko {

GeometryBatch::GeometryBatch(int vertexCapacity, int indexCapacity)
    : mVerts(static_cast<std::size_t>(std::clamp(vertexCapacity, 1, MaxVertices))),
      mIndices(static_cast<std::size_t>(std::max(indexCapacity, 1)))
{
}

bool GeometryBatch::makeRoom(int vertices, int indices)
{
    // Refused before any flush, so what is already queued stays queued.
    if (vertices < 0 || indices < 0 || vertices > getVertexCapacity() || indices > getIndexCapacity()) {
        Orvane::Log::errorf("Geometry batch: a piece of %d vertices and %d indices does not fit a batch of %d and %d",
                            vertices, indices, getVertexCapacity(), getIndexCapacity());
        return false;
    }
    if (mVertCount + vertices > getVertexCapacity() || mIndexCount + indices > getIndexCapacity()) flush();
    return true;
}

void GeometryBatch::flush()
{
    // Vertices queued without indices form no triangle; they are dropped by clear and not added to
    // the submitted counts.
    if (mIndexCount > 0) {
        DrawBodyHelper::flush(mVerts.data(), mIndices.data(), mIndexCount, mTiled);
        mSubmittedVertices += mVertCount;
        mSubmittedIndices += mIndexCount;
    }
    clear();
}

void GeometryBatch::clear()
{
    mVertCount = 0;
    mIndexCount = 0;
}

} // namespace Plonko
