#pragma once
// The item that draws a VideoOutput's picture into a framebuffer object the
// size of the item; QunoVideo places it by the picture fit.

#include "player/video_output.h"

#include <QQuickFramebufferObject>

#include <memory>

class VideoPicture : public QQuickFramebufferObject {
    Q_OBJECT
public:
    explicit VideoPicture(QQuickItem *parent = nullptr);
    ~VideoPicture() override;

    void setOutput(VideoOutput *output);
    std::shared_ptr<RenderBridge> bridge() const { return m_bridge; }
    Renderer *createRenderer() const override;

    // The engine has a frame to show: repaint now rather than after the
    // platform's update delay.
    Q_INVOKABLE void frameReady();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;

private:
    void attach(const std::shared_ptr<RenderBridge> &b);
    std::shared_ptr<RenderBridge> m_bridge;
    bool m_repaintAsked = false;  // an update request is on its way to the window
};
