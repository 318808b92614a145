// SPDX-License-Identifier: MIT
#include "platform/qt/Announce.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace platform {
namespace {

// Gives each window one small child widget that is hidden, renamed to the text and shown again for
// each announcement. The object name is what ties the parts together: it finds the window's
// existing widget, and it tells the accessibility factory which widget to present as a
// notification.
constexpr const char* AnnouncerName = "quivel-announcer";

QAccessibleInterface* AnnouncerAccessible(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->objectName() == QLatin1String(AnnouncerName))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

QWidget* AnnouncerOf(QWidget* window) {
    if (auto* found =
            window->findChild<QWidget*>(QLatin1String(AnnouncerName), Qt::FindDirectChildrenOnly))
        return found;
    // The static's initialiser runs once, so the factory is installed a single time however many
    // windows get an announcer.
    static const bool factory = (QAccessible::installFactory(AnnouncerAccessible), true);
    (void)factory;
    auto* announcer = new QWidget(window);
    announcer->setObjectName(QLatin1String(AnnouncerName));
    announcer->setGeometry(0, 0, 1, 1); // draws nothing: no background, no content
    announcer->setAttribute(Qt::WA_TransparentForMouseEvents);
    announcer->setFocusPolicy(Qt::NoFocus);
    announcer->hide();
    return announcer;
}

} // namespace

void Announce(QWidget* near, const QString& text) {
    if (!near || text.isEmpty()) return;
    QWidget* window = near->window();
    QWidget* announcer = AnnouncerOf(window);
    // Hidden first, so that the show below is a fresh appearance even when the same text comes
    // twice.
    announcer->hide();
    announcer->setAccessibleName(text);
    if (window->isVisible()) announcer->show();
}

} // namespace platform
