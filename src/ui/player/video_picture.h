#pragma once
// The item that draws a VideoOutput's picture into a framebuffer object the
// size of the item; QunoVideo places it by the picture fit.

#include "ui/player/video_output.h"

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

private:
    void attach(const std::shared_ptr<RenderBridge> &b);
    std::shared_ptr<RenderBridge> m_bridge;
};
