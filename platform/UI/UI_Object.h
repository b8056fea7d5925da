#ifndef UI_OBJECT_H
#define UI_OBJECT_H

// The base of everything the user-interface framework hands events to.

class UI_Object
{
public:
    UI_Object() = default;
    virtual ~UI_Object() = default;

    UI_Object(const UI_Object &) = delete;
    UI_Object &operator=(const UI_Object &) = delete;

    virtual const char *className() const { return "UI_Object"; }
};

#endif
