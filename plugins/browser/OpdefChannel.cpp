/*
 * Streams one section of an operator definition as a browser channel. Init() splits the URL path
 * and has the host write the section to a temporary file through ICorvaneConnection; it has to
 * succeed before AsyncOpen(). AsyncOpen() builds a chain of file stream, transport and pump that
 * calls this object back, and the stream callbacks pass those calls on to the caller's listener.
 * mPump is set while a load runs and mStatus holds its outcome. OnStopRequest() ends the load and
 * deletes the file.
 */
#include "OpdefChannel.h"

#include "ICorvaneConnection.h"

#include <UT_Process.h>
#include <nsComponentManager.h>
#include <nsIClassInfo.h>
#include <nsIEventQueue.h>
#include <nsIEventQueueService.h>
#include <nsIFileInputStream.h>
#include <nsIMIMEService.h>
#include <nsIStreamTransportService.h>
#include <nsITransport.h>
#include <nsLocalFile.h>
#include <nsMemory.h>
#include <nsNetUtil.h>
#include <nsXPCOMCID.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Filled by the module with the class's class-info object.
nsIClassInfo *OpdefChannel_classInfoGlobal = nullptr;

namespace
{
// The failure code of the network module with number 17: the host could
// not save the section.
const nsresult theHostFailed = nsresult(0x804B0011);
const PRUint32 theLoadBackground = 1;
}

OpdefChannel::OpdefChannel()
    : mRefCnt(0), mContentLength(-1), mLoadFlags(0), mStatus(NS_OK)
{
}

OpdefChannel::~OpdefChannel()
{
    // A channel that never streamed leaves no file behind.
    removeTemporary();
}

void
OpdefChannel::removeTemporary()
{
    // The file goes first because rmdir removes only an empty directory. Results are ignored and
    // mTempDir is cleared, so the destructor can call this again after OnStopRequest().
    if (mFile)
        mFile->Remove(PR_FALSE);
    if (!mTempDir.empty())
        rmdir(mTempDir.c_str());
    mTempDir.clear();
}

nsresult
OpdefChannel::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    nsISupports *found = nullptr;
    // The class inherits nsISupports through three bases. A query for nsISupports is answered
    // through IOpdefChannel each time, since XPCOM compares object identity by that pointer.
    if (iid.Equals(NS_GET_IID(IOpdefChannel)) || iid.Equals(NS_GET_IID(nsIRequest))
        || iid.Equals(NS_GET_IID(nsIChannel)) || iid.Equals(NS_GET_IID(nsISupports)))
        found = static_cast<IOpdefChannel *>(this);
    else if (iid.Equals(NS_GET_IID(nsIStreamListener)) || iid.Equals(NS_GET_IID(nsIRequestObserver)))
        found = static_cast<nsIStreamListener *>(this);
    else if (iid.Equals(NS_GET_IID(nsITransportEventSink)))
        found = static_cast<nsITransportEventSink *>(this);
    else if (iid.Equals(NS_GET_IID(nsIClassInfo)) && OpdefChannel_classInfoGlobal)
        found = OpdefChannel_classInfoGlobal;
    if (!found)
    {
        *result = nullptr;
        return NS_NOINTERFACE;
    }
    found->AddRef();
    *result = found;
    return NS_OK;
}

// Drops one leading slash and cuts at the first question mark: /Object/geo?Help gives Object/geo
// and Help, and a later question mark stays in the section. Without a question mark everything
// goes to section, and the empty operator path makes the result false.
bool
OpdefChannel::parsePath(const std::string &path, std::string &opPath, std::string &section)
{
    const std::string rest = !path.empty() && path[0] == '/' ? path.substr(1) : path;
    const size_t q = rest.find('?');
    if (q == std::string::npos)
    {
        opPath.clear();
        section = rest;
    }
    else
    {
        opPath = rest.substr(0, q);
        section = rest.substr(q + 1);
    }
    return !opPath.empty() && !section.empty();
}

std::string
OpdefChannel::quoteArgument(const std::string &text)
{
    std::string q = "\"";
    for (char c : text)
    {
        // The backslash is escaped along with the quote, since a text ending in one would
        // otherwise escape the closing quote. The text a"b becomes "a\"b".
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

std::string
OpdefChannel::buildCommand(const std::string &file, const std::string &opPath,
                           const std::string &section)
{
    return "otcontentsave -o " + quoteArgument(file) + " " + quoteArgument(opPath) + " "
           + quoteArgument(section);
}

nsresult
OpdefChannel::Init(nsIURI *uri)
{
    if (!uri)
        return NS_ERROR_NULL_POINTER;
    mURI = uri;
    nsCString path;
    nsresult rv = uri->GetPath(path);
    if (NS_FAILED(rv))
        return rv;
    std::string opPath, section;
    if (!parsePath(path.str(), opPath, section))
        return NS_ERROR_MALFORMED_URI;
    mOpPath.Assign(opPath.c_str());
    mSection.Assign(section.c_str());

    nsCOMPtr<ICorvaneConnection> connection;
    rv = nsComponentManager::CreateInstanceByContractID(CORVANE_CONNECTION_CONTRACTID, nullptr,
                                                        NS_GET_IID(ICorvaneConnection),
                                                        connection.VoidSlot());
    if (NS_FAILED(rv) || !connection)
        return NS_ERROR_OUT_OF_MEMORY;

    // The file lives in a directory of our own, so nobody else can place
    // or replace it.
    std::string dirTemplate = std::string(UTgetTmpDir()) + "/opdefXXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer. mTempDir is set only after it succeeds, so removeTemporary() has no directory to
    // remove when none was created.
    if (!mkdtemp(&dirTemplate[0]))
        return NS_ERROR_FILE_ACCESS_DENIED;
    mTempDir = dirTemplate;
    const std::string tmpName = mTempDir + "/section";

    char *reply = nullptr;
    rv = connection->Run(buildCommand(tmpName, opPath, section).c_str(), &reply);
    // Any text in the reply counts as failure. That covers the connection error too, which Run()
    // hands back as text along with NS_OK.
    const bool replied = reply && *reply;
    if (reply)
        nsMemory::Free(reply);
    if (NS_FAILED(rv))
        return rv;
    nsILocalFile *file = nullptr;
    rv = NS_NewNativeLocalFile(nsCString(""), PR_TRUE, &file);
    if (NS_SUCCEEDED(rv))
    {
        // mFile takes its own reference, so the one from NS_NewNativeLocalFile is released.
        mFile = file;
        file->Release();
        rv = mFile->InitWithNativePath(nsCString(tmpName));
    }
    // Checked after mFile is set up, so that removeTemporary() can delete whatever the host wrote
    // before it failed.
    if (replied)
        return theHostFailed;
    return rv;
}

nsresult
OpdefChannel::GetName(nsACString &name)
{
    return mURI ? mURI->GetSpec(name) : NS_ERROR_UNEXPECTED;
}

nsresult
OpdefChannel::IsPending(PRBool *pending)
{
    if (!pending)
        return NS_ERROR_NULL_POINTER;
    *pending = mPump.get() != nullptr;
    return NS_OK;
}

nsresult
OpdefChannel::GetStatus(nsresult *status)
{
    if (!status)
        return NS_ERROR_NULL_POINTER;
    // A failure recorded in the channel wins; otherwise the pump's own status is reported while a
    // load runs.
    if (NS_SUCCEEDED(mStatus) && mPump)
        return mPump->GetStatus(status);
    *status = mStatus;
    return NS_OK;
}

nsresult
OpdefChannel::Cancel(nsresult status)
{
    mStatus = status;
    if (mPump)
        mPump->Cancel(status);
    return NS_ERROR_UNEXPECTED;
}

nsresult
OpdefChannel::Suspend()
{
    return mPump ? mPump->Suspend() : NS_ERROR_UNEXPECTED;
}

nsresult
OpdefChannel::Resume()
{
    return mPump ? mPump->Resume() : NS_ERROR_UNEXPECTED;
}

namespace
{
template <class T>
nsresult
handOut(const nsCOMPtr<T> &held, T **out)
{
    if (!out)
        return NS_ERROR_NULL_POINTER;
    *out = held.get();
    if (*out)
        (*out)->AddRef();
    return NS_OK;
}
}

nsresult
OpdefChannel::GetLoadGroup(nsILoadGroup **group)
{
    return handOut(mLoadGroup, group);
}

nsresult
OpdefChannel::SetLoadGroup(nsILoadGroup *group)
{
    mLoadGroup = group;
    return NS_OK;
}

nsresult
OpdefChannel::GetLoadFlags(PRUint32 *flags)
{
    if (!flags)
        return NS_ERROR_NULL_POINTER;
    *flags = mLoadFlags;
    return NS_OK;
}

nsresult
OpdefChannel::SetLoadFlags(PRUint32 flags)
{
    mLoadFlags = flags;
    return NS_OK;
}

nsresult
OpdefChannel::GetOriginalURI(nsIURI **uri)
{
    // Without a separate original URI the channel's own URI stands in.
    return handOut(mOriginalURI ? mOriginalURI : mURI, uri);
}

nsresult
OpdefChannel::SetOriginalURI(nsIURI *uri)
{
    mOriginalURI = uri;
    return NS_OK;
}

nsresult
OpdefChannel::GetURI(nsIURI **uri)
{
    return handOut(mURI, uri);
}

nsresult
OpdefChannel::GetOwner(nsISupports **owner)
{
    return handOut(mOwner, owner);
}

nsresult
OpdefChannel::SetOwner(nsISupports *owner)
{
    mOwner = owner;
    return NS_OK;
}

nsresult
OpdefChannel::GetNotificationCallbacks(nsIInterfaceRequestor **callbacks)
{
    return handOut(mCallbacks, callbacks);
}

nsresult
OpdefChannel::SetNotificationCallbacks(nsIInterfaceRequestor *callbacks)
{
    mCallbacks = callbacks;
    // The old sink is dropped first, so new callbacks that offer no sink do not leave progress
    // going to the previous one.
    mProgressSink = nullptr;
    if (callbacks)
    {
        nsIProgressEventSink *sink = nullptr;
        if (NS_SUCCEEDED(callbacks->GetInterface(NS_GET_IID(nsIProgressEventSink),
                                                 reinterpret_cast<void **>(&sink)))
            && sink)
        {
            mProgressSink = sink;
            sink->Release();
        }
    }
    return NS_OK;
}

nsresult
OpdefChannel::GetSecurityInfo(nsISupports **info)
{
    if (!info)
        return NS_ERROR_NULL_POINTER;
    *info = nullptr;
    return NS_OK;
}

nsresult
OpdefChannel::GetContentType(nsACString &type)
{
    // The type is looked up once, or not at all when SetContentType() has supplied one. A missing
    // MIME service or an empty answer gives the unknown type, while a call before Init() has set
    // mFile fails.
    if (mContentType.IsEmpty())
    {
        nsCOMPtr<nsIFile> file;
        const nsresult rv = mFile ? mFile->QueryInterface(NS_GET_IID(nsIFile), file.VoidSlot())
                                  : NS_ERROR_NO_INTERFACE;
        if (NS_FAILED(rv))
            return rv;
        nsCOMPtr<nsIMIMEService> mime;
        nsCString found;
        if (NS_SUCCEEDED(nsServiceManager::GetServiceByContractID(
                NS_MIMESERVICE_CONTRACTID, NS_GET_IID(nsIMIMEService), mime.VoidSlot()))
            && mime)
            mime->GetTypeFromFile(file, found);
        mContentType.Assign(found.IsEmpty() ? "application/x-unknown-content-type" : found.get());
    }
    type = mContentType;
    return NS_OK;
}

nsresult
OpdefChannel::SetContentType(const nsACString &type)
{
    // Splits a header value: text/html; charset=utf-8 sets the type to text/html and the charset
    // to utf-8.
    return NS_ParseContentType(type, mContentType, mContentCharset);
}

nsresult
OpdefChannel::GetContentCharset(nsACString &charset)
{
    charset = mContentCharset;
    return NS_OK;
}

nsresult
OpdefChannel::SetContentCharset(const nsACString &charset)
{
    mContentCharset = charset;
    return NS_OK;
}

nsresult
OpdefChannel::GetContentLength(PRInt32 *length)
{
    if (!length)
        return NS_ERROR_NULL_POINTER;
    *length = -1;
    return NS_OK;
}

nsresult
OpdefChannel::SetContentLength(PRInt32)
{
    return NS_OK;
}

nsresult
OpdefChannel::Open(nsIInputStream **stream)
{
    if (stream)
        *stream = nullptr;
    return NS_ERROR_NOT_IMPLEMENTED;
}

nsresult
OpdefChannel::AsyncOpen(nsIStreamListener *listener, nsISupports *context)
{
    // mPump doubles as the busy flag. It is set once the whole chain below has started and cleared
    // in OnStopRequest(), so a failed step leaves the channel not pending.
    if (mPump)
        return NS_ERROR_IN_PROGRESS;
    nsCOMPtr<nsIEventQueueService> eqs;
    nsresult rv = nsServiceManager::GetService(NS_EVENTQUEUESERVICE_CID,
                                               NS_GET_IID(nsIEventQueueService), eqs.VoidSlot());
    if (NS_FAILED(rv))
        return rv;
    nsCOMPtr<nsIEventQueue> queue;
    // The transport posts its progress events to the calling thread's queue, so
    // OnTransportStatus() runs on that thread.
    rv = eqs->GetThreadEventQueue(queue.StartAssignment());
    if (NS_FAILED(rv))
        return rv;
    nsCOMPtr<nsIStreamTransportService> sts;
    rv = nsServiceManager::GetService(NS_STREAMTRANSPORTSERVICE_CID,
                                      NS_GET_IID(nsIStreamTransportService), sts.VoidSlot());
    if (NS_FAILED(rv))
        return rv;
    nsCOMPtr<nsIFileInputStream> fileStream;
    rv = nsComponentManager::CreateInstance(NS_LOCALFILEINPUTSTREAM_CID, nullptr,
                                            NS_GET_IID(nsIFileInputStream),
                                            fileStream.VoidSlot());
    if (NS_FAILED(rv))
        return rv;
    rv = fileStream->Init(mFile, -1, -1, 0);
    if (NS_FAILED(rv))
        return rv;
    mFileStream = fileStream.get();
    if (mContentLength < 0)
    {
        PRUint32 avail = 0;
        if (NS_SUCCEEDED(mFileStream->Available(&avail)))
            mContentLength = (PRInt32)avail;
    }
    nsCOMPtr<nsITransport> transport;
    // -1 for start and limit means from the stream's current position to its end, and PR_TRUE has
    // the transport close the stream when it is done.
    rv = sts->CreateInputTransport(mFileStream, -1, -1, PR_TRUE, transport.StartAssignment());
    if (NS_FAILED(rv))
        return rv;
    rv = transport->SetEventSink(static_cast<nsITransportEventSink *>(this), queue);
    if (NS_FAILED(rv))
        return rv;
    nsCOMPtr<nsIInputStream> stream;
    rv = transport->OpenInputStream(0, 0, 0, stream.StartAssignment());
    if (NS_FAILED(rv))
        return rv;
    nsCOMPtr<nsIInputStreamPump> pump;
    rv = nsComponentManager::CreateInstance(NS_INPUTSTREAMPUMP_CID, nullptr,
                                            NS_GET_IID(nsIInputStreamPump), pump.VoidSlot());
    if (NS_FAILED(rv))
        return rv;
    rv = pump->Init(stream, -1, -1, 0, 0, PR_FALSE);
    if (NS_FAILED(rv))
        return rv;
    rv = pump->AsyncRead(static_cast<nsIStreamListener *>(this), nullptr);
    if (NS_FAILED(rv))
        return rv;
    // AsyncRead delivers its callbacks later through the event queue, so the pump and the listener
    // are in place before the first OnStartRequest().
    mPump = pump.get();
    if (mLoadGroup)
        mLoadGroup->AddRequest(static_cast<IOpdefChannel *>(this), nullptr);
    mListener = listener;
    mListenerContext = context;
    return NS_OK;
}

nsresult
OpdefChannel::OnStartRequest(nsIRequest *, nsISupports *)
{
    // The listener is given the channel as the request, not the pump that made this call. Its
    // result goes back to the pump, which cancels the load on a failure.
    return mListener ? mListener->OnStartRequest(static_cast<IOpdefChannel *>(this),
                                                 mListenerContext)
                     : NS_OK;
}

nsresult
OpdefChannel::OnDataAvailable(nsIRequest *, nsISupports *, nsIInputStream *stream,
                              PRUint32 offset, PRUint32 count)
{
    if (mListener)
        mListener->OnDataAvailable(static_cast<IOpdefChannel *>(this), mListenerContext, stream,
                                   offset, count);
    return NS_OK;
}

nsresult
OpdefChannel::OnStopRequest(nsIRequest *, nsISupports *, nsresult status)
{
    // A failure already stored by Cancel() is kept over the status the pump reports.
    if (NS_SUCCEEDED(mStatus))
        mStatus = status;
    if (mFileStream)
        mFileStream->Close();
    // Runs after the file is closed and before the listener hears of the end, so the listener
    // cannot count on the file still being there.
    removeTemporary();
    if (mListener)
        mListener->OnStopRequest(static_cast<IOpdefChannel *>(this), mListenerContext, mStatus);
    // Dropping the listener and its context breaks a possible reference cycle with the channel.
    // mPump is cleared last, so IsPending() still answers true while the listener and the load
    // group are being told.
    mListener = nullptr;
    mListenerContext = nullptr;
    if (mLoadGroup)
        mLoadGroup->RemoveRequest(static_cast<IOpdefChannel *>(this), nullptr, mStatus);
    mPump = nullptr;
    mFileStream = nullptr;
    return NS_OK;
}

nsresult
OpdefChannel::OnTransportStatus(nsITransport *, nsresult status, PRUint64 progress,
                                PRUint64 progressMax)
{
    // Progress goes out only while a load runs without failure, and only for the read and write
    // states. The background bit silences it: flags of 5 contain bit 1 and report nothing, while
    // flags of 4 do report.
    if (mProgressSink && NS_SUCCEEDED(mStatus) && mPump && !(mLoadFlags & theLoadBackground)
        && (status == NS_NET_STATUS_READING || status == NS_NET_STATUS_WRITING))
        mProgressSink->OnProgress(static_cast<IOpdefChannel *>(this), nullptr, progress,
                                  progressMax);
    return NS_OK;
}
