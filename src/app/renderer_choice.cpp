#include "renderer_choice.h"

#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

bool isSoftwareRasterizer(const QByteArray &renderer)
{
    // Mesa's llvmpipe, softpipe and swrast, OpenSWR, and Windows' own GDI fallback.
    for (const char *name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "GDI Generic"}) {
        if (renderer.contains(name))
            return true;
    }
    return false;
}

void chooseRenderer()
{
    static bool chosen = false;
    if (chosen)
        return;
    chosen = true;
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
        return;
    QOpenGLContext context;
    if (!context.create())
        return; // no OpenGL here: Qt Quick finds its own way
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return;
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer(name ? name : "");
    context.doneCurrent();
    if (isSoftwareRasterizer(renderer)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qCInfo(lcShell) << "OpenGL is drawn in software here (" << renderer
                        << "): the window uses the software renderer";
    } else {
        qCInfo(lcShell) << "OpenGL renderer:" << renderer;
    }
}
