/*
 * Saves both GL matrices on their stacks and restores them in reverse order at the end of the
 * scope.
 */
#include "Classes/OverlayProjection.h"

#include <GLES/gl.h>

OverlayProjection::OverlayProjection(float width, float height)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrthof(0.0f, width, height, 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

OverlayProjection::~OverlayProjection()
{
    // Pops the modelview, so GL_MODELVIEW must still be the current mode here.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
