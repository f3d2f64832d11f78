#pragma once
// The two playback choices every player reads: the decoder mode and the picture fit.
// Both are stored by name; unknown names fall back to the first member.

#include <QString>

enum class VideoMode {
    Auto,   // tuned engine options
    Compat, // the engine's own defaults
};

// Order is also the order in which the player screens cycle it.
enum class VideoFit {
    Original, // contain
    Zoom,     // cover
    Stretch,  // fill
};

// How the picture fills the video area for a fit.
enum class PictureFill {
    Contain, // whole picture, proportions kept, bars where shapes differ
    Cover,   // fills the area, proportions kept, edges cut
    Fill,    // fills the area, proportions changed
};

struct VideoModeX {
    static QString name(VideoMode mode) { return mode == VideoMode::Compat ? QStringLiteral("compat") : QStringLiteral("auto"); }
    // Only the exact text "compat" is the compat mode; anything else, or none, is auto.
    static VideoMode parse(const QString &stored) {
        return stored == QLatin1String("compat") ? VideoMode::Compat : VideoMode::Auto;
    }
};

struct VideoFitX {
    static QString name(VideoFit fit) {
        switch (fit) {
        case VideoFit::Zoom: return QStringLiteral("zoom");
        case VideoFit::Stretch: return QStringLiteral("stretch");
        case VideoFit::Original: break;
        }
        return QStringLiteral("original");
    }
    // Names compare exactly (letter case included); unknown or none reads as original.
    static VideoFit parse(const QString &stored) {
        if (stored == QLatin1String("zoom")) return VideoFit::Zoom;
        if (stored == QLatin1String("stretch")) return VideoFit::Stretch;
        return VideoFit::Original;
    }
    static VideoFit next(VideoFit fit) {
        switch (fit) {
        case VideoFit::Original: return VideoFit::Zoom;
        case VideoFit::Zoom: return VideoFit::Stretch;
        case VideoFit::Stretch: break;
        }
        return VideoFit::Original;
    }
    static PictureFill fill(VideoFit fit) {
        switch (fit) {
        case VideoFit::Zoom: return PictureFill::Cover;
        case VideoFit::Stretch: return PictureFill::Fill;
        case VideoFit::Original: break;
        }
        return PictureFill::Contain;
    }
    // Text-table keys of the fit's name and hint, and of the control's label.
    static QString textKey(VideoFit fit) { return QStringLiteral("fl_fit_") + name(fit); }
    static QString hintKey(VideoFit fit) { return QStringLiteral("fl_fit_") + name(fit) + QStringLiteral("_hint"); }
    static QString labelKey() { return QStringLiteral("fl_fit_label"); }
};
