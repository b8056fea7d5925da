/*
 * Runs waiting events for up to 20 milliseconds; socket notifiers, and so UI_Manager's signal
 * callback, wait for a later pass.
 */
#include "UI_Queue.h"

#include <QCoreApplication>

void
UI_Queue::processEventsFor(UI_Window *)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers, 20);
}
