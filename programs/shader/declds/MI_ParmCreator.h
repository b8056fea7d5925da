#ifndef MI_ParmCreator_h
#define MI_ParmCreator_h

#include <DS_Creator.h>

class MI_ParmReader;

// Writes a declared shader's dialog script: a comment header naming the
// declaration file and the time, and the render-mask line "MI".
class MI_ParmCreator : public DS_Creator
{
public:
    explicit MI_ParmCreator(MI_ParmReader *reader);
    ~MI_ParmCreator() override;

protected:
    void writeRenderMask(std::ostream &os) override;
    void writeHeader(std::ostream &os, const char *creatorName,
                     const char *sourceName) override;
};

#endif
