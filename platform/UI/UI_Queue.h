#ifndef UI_QUEUE_H
#define UI_QUEUE_H

// The interface's event queue.

class UI_Window;

class UI_Queue
{
public:
    // Runs the events waiting now (those of the window among them), so
    // that it is laid out and drawn before the caller goes on.
    static void processEventsFor(UI_Window *window);
};

#endif
