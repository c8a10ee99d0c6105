// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DerivationProgress.h"

#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orvane {

namespace {

// The steps a Cancel left running; joined when the program ends, before what they use goes.
class LeftRunning {
public:
    ~LeftRunning() {
        const std::lock_guard<std::mutex> hold(mutex_);
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    void Keep(std::thread thread) {
        const std::lock_guard<std::mutex> hold(mutex_);
        threads_.push_back(std::move(thread));
    }

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

LeftRunning& Running() {
    static LeftRunning running;
    return running;
}

struct Shared {
    std::atomic<bool> done{false};
    std::exception_ptr failure;  // set before done
};

}  // namespace

bool RunWithProgress(QWidget* const parent, const QString& label, std::function<void()> step) {
    LeftRunning& running = Running();  // made before the thread, so ended after it
    QProgressDialog dialog(label, QStringLiteral("Cancel"), 0, 0, parent);
    dialog.setWindowTitle(QStringLiteral("Orvane"));
    dialog.setObjectName(QStringLiteral("DerivationProgress"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    const auto shared = std::make_shared<Shared>();
    std::thread thread([step = std::move(step), shared] {
        try {
            step();
        } catch (...) {
            shared->failure = std::current_exception();
        }
        shared->done = true;
    });
    // The window looks for the end itself: the thread touches no window, which Cancel may have
    // taken away.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (shared->done) {
            dialog.accept();
        }
    });
    poll.start(20);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, &QDialog::reject);
    const bool done = dialog.exec() == QDialog::Accepted;
    if (!done) {
        running.Keep(std::move(thread));
        return false;
    }
    thread.join();
    if (shared->failure) {
        std::rethrow_exception(shared->failure);
    }
    return true;
}

}  // namespace orvane
