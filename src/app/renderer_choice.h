#pragma once

#include <QByteArray>

// Where the window is drawn by the processor (a virtual machine, a remote desktop: an OpenGL driver that
// rasterises in software), Qt Quick's OpenGL renderer draws the whole window again for every frame, and
// a turning busy ring alone keeps a core busy. Qt Quick's software renderer draws only what changed. The
// software renderer is chosen for such a driver, once, before the first window; QT_QUICK_BACKEND or
// QSG_RHI_BACKEND, when set, decide instead. What was chosen is logged (corvane.shell).
void chooseRenderer();

// Whether an OpenGL renderer's name (GL_RENDERER) names a software rasteriser.
bool isSoftwareRasterizer(const QByteArray &renderer);
