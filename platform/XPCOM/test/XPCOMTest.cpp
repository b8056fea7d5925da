/*
 * Exercises the component layer through its public interfaces: identifier parsing, URIs and
 * content types, a file read from disk to listener, and the errors for things that are not there.
 * Objects come from the component and service managers or from factory functions, and nsCOMPtr
 * holds their references. The streaming test runs the event queue by hand, since the pump reports
 * to its listener from there.
 */
#include "nsCOMPtr.h"
#include "nsComponentManager.h"
#include "nsIEventQueue.h"
#include "nsIEventQueueService.h"
#include "nsIFileInputStream.h"
#include "nsIInputStreamPump.h"
#include "nsILocalFile.h"
#include "nsIMIMEService.h"
#include "nsIStreamListener.h"
#include "nsIStreamTransportService.h"
#include "nsITransport.h"
#include "nsIURI.h"
#include "nsLocalFile.h"
#include "nsNetUtil.h"
#include "nsSupportsUtils.h"
#include "nsXPCOMCID.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
// Records what a pump tells its listener: the order of start and stop in log, the bytes in data.
// It must be created with new, because the last Release deletes it.
class Collector : public nsIStreamListener
{
public:
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override
    {
        NS_QI_ENTRY(nsIStreamListener, this)
        NS_QI_ENTRY(nsIRequestObserver, this)
        NS_QI_ENTRY(nsISupports, this)
        *result = nullptr;
        return NS_NOINTERFACE;
    }
    nsresult OnStartRequest(nsIRequest *, nsISupports *) override
    {
        log += "start;";
        return NS_OK;
    }
    nsresult OnDataAvailable(nsIRequest *, nsISupports *, nsIInputStream *s, PRUint32,
                             PRUint32 count) override
    {
        // Read may deliver fewer than count bytes, so just the n bytes really read are appended
        // and the zero filling never reaches data.
        std::string buf(count, '\0');
        PRUint32 n = 0;
        s->Read(&buf[0], count, &n);
        data.append(buf, 0, n);
        return NS_OK;
    }
    nsresult OnStopRequest(nsIRequest *, nsISupports *, nsresult status) override
    {
        // The status is printed in decimal, so NS_OK shows as "stop 0;".
        log += "stop " + std::to_string(status) + ";";
        return NS_OK;
    }
    std::string log, data;
    PRUint32 mRefCnt = 0;
};
}

// Checks that an identifier survives parsing and printing unchanged, and that the braces and the
// full number of digits are required.
TEST(XPCOM, IdentifiersParseAndPrint)
{
    nsID id;
    ASSERT_TRUE(id.Parse("{7eae8306-9d9f-43aa-aeff-517e86a3d06f}"));
    EXPECT_EQ(id.m0, 0x7eae8306u);
    // The last byte of the identifier comes from its last two hex digits.
    EXPECT_EQ(id.m3[7], 0x6f);
    EXPECT_EQ(id.ToString(), "{7eae8306-9d9f-43aa-aeff-517e86a3d06f}");
    // Two digits short here; the next one lacks its opening brace.
    EXPECT_FALSE(id.Parse("{7eae8306-9d9f-43aa-aeff-517e86a3d06}"));
    EXPECT_FALSE(id.Parse("7eae8306-9d9f-43aa-aeff-517e86a3d06f}"));
}

TEST(XPCOM, SimpleURIAndContentTypes)
{
    nsCOMPtr<nsIURI> uri;
    ASSERT_EQ(nsComponentManager::CreateInstance(NS_SIMPLEURI_CID, nullptr, NS_GET_IID(nsIURI),
                                                 uri.VoidSlot()),
              NS_OK);
    // Mixed case on purpose: the scheme must come back in lower case, the path with its case and
    // its query kept.
    ASSERT_EQ(uri->SetSpec(nsCString("OPDEF:/Shop/plastic?Help")), NS_OK);
    nsCString path, scheme;
    uri->GetPath(path);
    uri->GetScheme(scheme);
    EXPECT_STREQ(path.get(), "/Shop/plastic?Help");
    EXPECT_STREQ(scheme.get(), "opdef");
    // Without a colon there is no scheme to split off.
    EXPECT_EQ(uri->SetSpec(nsCString("no scheme")), NS_ERROR_MALFORMED_URI);

    nsCString type, charset;
    // Covers lower-casing the type, trimming the blank after the semicolon and stripping the
    // quotes in one go.
    NS_ParseContentType(nsCString("Text/HTML; charset=\"utf-8\""), type, charset);
    EXPECT_STREQ(type.get(), "text/html");
    EXPECT_STREQ(charset.get(), "utf-8");

    nsCOMPtr<nsIMIMEService> mime;
    ASSERT_EQ(nsServiceManager::GetServiceByContractID(NS_MIMESERVICE_CONTRACTID,
                                                       NS_GET_IID(nsIMIMEService),
                                                       mime.VoidSlot()),
              NS_OK);
    nsCOMPtr<nsILocalFile> file;
    // The file need not exist, since the type is found from the path alone; the upper-case
    // extension must still match.
    NS_NewNativeLocalFile(nsCString("/tmp/a.HTML"), PR_TRUE, file.StartAssignment());
    EXPECT_EQ(mime->GetTypeFromFile(file, type), NS_OK);
    EXPECT_STREQ(type.get(), "text/html");
    // StartAssignment drops the file held before, so the pointer can be used again.
    NS_NewNativeLocalFile(nsCString("/tmp/a.ds"), PR_TRUE, file.StartAssignment());
    EXPECT_EQ(mime->GetTypeFromFile(file, type), NS_ERROR_NOT_AVAILABLE);
}

TEST(XPCOM, AFileStreamsThroughATransportAndAPump)
{
    // A writable array, because mkstemp replaces the X characters in place.
    char name[] = "/tmp/xpcom-test-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // The Collector appends, so comparing with this string at the end works however many pieces
    // the data arrives in.
    const std::string content(200000, 'q');
    ASSERT_EQ(write(fd, content.data(), content.size()), (ssize_t)content.size());
    close(fd);

    nsCOMPtr<nsILocalFile> file;
    ASSERT_EQ(NS_NewNativeLocalFile(nsCString(name), PR_TRUE, file.StartAssignment()), NS_OK);
    nsCOMPtr<nsIFileInputStream> in;
    ASSERT_EQ(nsComponentManager::CreateInstance(NS_LOCALFILEINPUTSTREAM_CID, nullptr,
                                                 NS_GET_IID(nsIFileInputStream), in.VoidSlot()),
              NS_OK);
    ASSERT_EQ(in->Init(file, -1, -1, 0), NS_OK);
    nsCOMPtr<nsIStreamTransportService> sts;
    ASSERT_EQ(nsServiceManager::GetService(NS_STREAMTRANSPORTSERVICE_CID,
                                           NS_GET_IID(nsIStreamTransportService), sts.VoidSlot()),
              NS_OK);
    // From here the chain is built from the inside out: file stream, transport, the transport's
    // own stream, then the pump that reads it.
    nsCOMPtr<nsITransport> transport;
    ASSERT_EQ(sts->CreateInputTransport(in, -1, -1, PR_TRUE, transport.StartAssignment()), NS_OK);
    nsCOMPtr<nsIInputStream> stream;
    ASSERT_EQ(transport->OpenInputStream(0, 0, 0, stream.StartAssignment()), NS_OK);
    nsCOMPtr<nsIInputStreamPump> pump;
    ASSERT_EQ(nsComponentManager::CreateInstance(NS_INPUTSTREAMPUMP_CID, nullptr,
                                                 NS_GET_IID(nsIInputStreamPump), pump.VoidSlot()),
              NS_OK);
    ASSERT_EQ(pump->Init(stream, -1, -1, 0, 0, PR_FALSE), NS_OK);
    Collector *c = new Collector;
    // This reference keeps the Collector alive, so the raw pointer c stays usable for the checks
    // at the end.
    nsCOMPtr<nsIStreamListener> listener = c;
    ASSERT_EQ(pump->AsyncRead(listener, nullptr), NS_OK);
    // A pump takes one read at a time, so a second request while the first is pending must be
    // refused.
    EXPECT_EQ(pump->AsyncRead(listener, nullptr), NS_ERROR_IN_PROGRESS);

    nsCOMPtr<nsIEventQueueService> eqs;
    ASSERT_EQ(nsServiceManager::GetService(NS_EVENTQUEUESERVICE_CID,
                                           NS_GET_IID(nsIEventQueueService), eqs.VoidSlot()),
              NS_OK);
    nsCOMPtr<nsIEventQueue> queue;
    eqs->GetThreadEventQueue(queue.StartAssignment());
    // Starts true so that the queue is processed at least once.
    PRBool pending = PR_TRUE;
    // The limit makes a pump that stays pending fail the check below instead of looping for ever.
    for (int i = 0; i < 1000 && pending; ++i)
    {
        queue->ProcessPendingEvents();
        pump->IsPending(&pending);
    }
    EXPECT_FALSE(pending);
    // The exact string proves one start, one stop, in that order, and a stop with NS_OK.
    EXPECT_EQ(c->log, "start;stop 0;");
    EXPECT_EQ(c->data, content);
    // Removes the temporary file and checks Remove and Exists against each other.
    file->Remove(PR_FALSE);
    PRBool exists = PR_TRUE;
    file->Exists(&exists);
    EXPECT_FALSE(exists);
}

TEST(XPCOM, UnknownComponentsAndMissingFiles)
{
    nsCOMPtr<nsISupports> s;
    EXPECT_EQ(nsComponentManager::CreateInstanceByContractID("@nowhere/none;1", nullptr,
                                                             NS_GET_IID(nsISupports),
                                                             s.VoidSlot()),
              NS_ERROR_FACTORY_NOT_REGISTERED);
    EXPECT_EQ(nsComponentManager::LoadLibrary("/nonexistent/lib.so"), NS_ERROR_FACTORY_NOT_LOADED);
    nsCOMPtr<nsILocalFile> file;
    // Creating the file object succeeds, as it does not touch the disk; the missing file shows
    // when the stream is initialised.
    NS_NewNativeLocalFile(nsCString("/nonexistent/x"), PR_TRUE, file.StartAssignment());
    nsCOMPtr<nsIFileInputStream> in;
    nsComponentManager::CreateInstance(NS_LOCALFILEINPUTSTREAM_CID, nullptr,
                                       NS_GET_IID(nsIFileInputStream), in.VoidSlot());
    EXPECT_EQ(in->Init(file, -1, -1, 0), NS_ERROR_FILE_NOT_FOUND);
}
