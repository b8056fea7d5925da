#ifndef UT_ERRORSEVERITY_H
#define UT_ERRORSEVERITY_H

// Severity of an error record; larger is worse.
enum UT_ErrorSeverity
{
    UT_ERROR_NONE = 0,
    UT_ERROR_MESSAGE = 1,
    UT_ERROR_PROMPT = 2,
    UT_ERROR_WARNING = 3,
    UT_ERROR_ERROR = 4,
    UT_ERROR_FATAL = 5
};

#endif
