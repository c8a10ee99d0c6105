// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DeferredIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {
namespace {

// Every question about the icon goes to the icon make() makes, made on the first question.
// Whether it is null is answered without making it: a deferred icon stands for one that exists.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, const QIcon::Mode mode,
               const QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, const QIcon::Mode mode, const QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, const QIcon::Mode mode, const QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, const QIcon::Mode mode, const QIcon::State state,
                         const qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(const QIcon::Mode mode, const QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("orvane.deferred"); }
    QIconEngine* clone() const override {
        return std::make_unique<DeferredIconEngine>(*this).release();
    }

private:
    const QIcon& Icon() {
        if (!icon_) {
            icon_ = make_();
        }
        return *icon_;
    }

    std::function<QIcon()> make_;
    std::optional<QIcon> icon_;
};

}  // namespace

QIcon DeferredIcon(std::function<QIcon()> make) {
    // QIcon takes the engine over.
    return QIcon(std::make_unique<DeferredIconEngine>(std::move(make)).release());
}

}  // namespace orvane
