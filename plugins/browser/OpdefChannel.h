#ifndef OpdefChannel_h
#define OpdefChannel_h

#include "IOpdefChannel.h"

#include <nsCOMPtr.h>
#include <nsCString.h>
#include <nsIInputStream.h>
#include <nsIInputStreamPump.h>
#include <nsIInterfaceRequestor.h>
#include <nsILoadGroup.h>
#include <nsILocalFile.h>
#include <nsIProgressEventSink.h>
#include <nsIStreamListener.h>
#include <nsITransportEventSink.h>
#include <nsIURI.h>

#include <string>

// The channel of one opdef URL: Init has the host save the section of the
// operator definition that the URL names into a file of a private
// temporary directory; AsyncOpen streams that file to the listener, and the
// end of the stream removes it.
class OpdefChannel : public IOpdefChannel, public nsIStreamListener, public nsITransportEventSink
{
public:
    OpdefChannel();

    nsresult QueryInterface(const nsIID &iid, void **result) override;
    NS_IMPL_INLINE_REFCOUNTING

    nsresult GetName(nsACString &name) override;
    nsresult IsPending(PRBool *pending) override;
    nsresult GetStatus(nsresult *status) override;
    nsresult Cancel(nsresult status) override;
    nsresult Suspend() override;
    nsresult Resume() override;
    nsresult GetLoadGroup(nsILoadGroup **group) override;
    nsresult SetLoadGroup(nsILoadGroup *group) override;
    nsresult GetLoadFlags(PRUint32 *flags) override;
    nsresult SetLoadFlags(PRUint32 flags) override;
    nsresult GetOriginalURI(nsIURI **uri) override;
    nsresult SetOriginalURI(nsIURI *uri) override;
    nsresult GetURI(nsIURI **uri) override;
    nsresult GetOwner(nsISupports **owner) override;
    nsresult SetOwner(nsISupports *owner) override;
    nsresult GetNotificationCallbacks(nsIInterfaceRequestor **callbacks) override;
    nsresult SetNotificationCallbacks(nsIInterfaceRequestor *callbacks) override;
    nsresult GetSecurityInfo(nsISupports **info) override;
    nsresult GetContentType(nsACString &type) override;
    nsresult SetContentType(const nsACString &type) override;
    nsresult GetContentCharset(nsACString &charset) override;
    nsresult SetContentCharset(const nsACString &charset) override;
    nsresult GetContentLength(PRInt32 *length) override;
    nsresult SetContentLength(PRInt32 length) override;
    nsresult Open(nsIInputStream **stream) override;
    nsresult AsyncOpen(nsIStreamListener *listener, nsISupports *context) override;

    nsresult OnStartRequest(nsIRequest *request, nsISupports *context) override;
    nsresult OnStopRequest(nsIRequest *request, nsISupports *context, nsresult status) override;
    nsresult OnDataAvailable(nsIRequest *request, nsISupports *context, nsIInputStream *stream,
                             PRUint32 offset, PRUint32 count) override;
    nsresult OnTransportStatus(nsITransport *transport, nsresult status, PRUint64 progress,
                               PRUint64 progressMax) override;

    // Asks the host for the section the URI names.
    nsresult Init(nsIURI *uri);

    // The operator path and section of a URL's path; false when either
    // would be empty.
    static bool parsePath(const std::string &path, std::string &opPath, std::string &section);
    // The host command that saves the section into file.
    static std::string buildCommand(const std::string &file, const std::string &opPath,
                                    const std::string &section);
    // One argument of the host's command language holding text as it is.
    static std::string quoteArgument(const std::string &text);

private:
    ~OpdefChannel() override;
    void removeTemporary();

    PRUint32 mRefCnt;
    nsCOMPtr<nsIURI> mURI;
    nsCOMPtr<nsIURI> mOriginalURI;
    nsCOMPtr<nsISupports> mOwner;
    nsCOMPtr<nsIInterfaceRequestor> mCallbacks;
    nsCOMPtr<nsIProgressEventSink> mProgressSink;
    nsCOMPtr<nsILoadGroup> mLoadGroup;
    nsCOMPtr<nsIStreamListener> mListener;
    nsCOMPtr<nsISupports> mListenerContext;
    nsCString mContentType;
    nsCString mContentCharset;
    PRInt32 mContentLength;
    PRUint32 mLoadFlags;
    nsresult mStatus;
    nsCOMPtr<nsIInputStreamPump> mPump;
    nsCOMPtr<nsIInputStream> mFileStream;
    nsCOMPtr<nsILocalFile> mFile;
    nsCString mOpPath;
    nsCString mSection;
    // The private directory that holds the temporary file.
    std::string mTempDir;
};

#endif
