// SPDX-License-Identifier: GPL-3.0-or-later
/* A session manager of the least kind, for the logout tests: it listens on
 * a local ICE socket, takes clients, and on a line from standard input asks
 * every client to save ("save": SaveYourself as at logout, both kinds,
 * shutdown true, no interaction; "save-local": its own state only, no
 * shutdown, as GNOME asks a client that has just registered), to go ("die"),
 * or says what a saved session would do with the client ("hint"). It
 * reports on standard output:
 *   SESSION_MANAGER=<address>     first, for the client's environment
 *   registered                    a client registered
 *   saved                         a client said SaveYourselfDone (success)
 *   save-failed                   a client said SaveYourselfDone (failure)
 *   closed                        a client closed its connection
 *   restart-style-hint <n>|none   at "hint": the last RestartStyleHint a
 *                                 client set (3: never restart it) */
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MAX_CLIENTS 8

static SmsConn clients[MAX_CLIENTS];
static int client_count;
static int restart_style_hint = -1;

static void say(const char *line)
{
    printf("%s\n", line);
    fflush(stdout);
}

static Status register_client(SmsConn conn, SmPointer data, char *previous_id)
{
    (void)data;
    free(previous_id);
    char *id = SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id ? id : "scrivlet-test-client");
    free(id);
    say("registered");
    return 1;
}

static void interact_request(SmsConn conn, SmPointer data, int dialog_type)
{
    (void)data;
    (void)dialog_type;
    SmsInteract(conn);
}

static void interact_done(SmsConn conn, SmPointer data, Bool cancel)
{
    (void)conn;
    (void)data;
    (void)cancel;
}

static void save_request(SmsConn conn, SmPointer data, int save_type, Bool shutdown,
                         int interact_style, Bool fast, Bool global)
{
    (void)data;
    (void)global;
    SmsSaveYourself(conn, save_type, shutdown, interact_style, fast);
}

static void save_phase2_request(SmsConn conn, SmPointer data)
{
    (void)data;
    SmsSaveYourselfPhase2(conn);
}

static void save_done(SmsConn conn, SmPointer data, Bool success)
{
    (void)conn;
    (void)data;
    say(success ? "saved" : "save-failed");
}

static void forget(SmsConn conn)
{
    for (int i = 0; i < client_count; ++i) {
        if (clients[i] == conn) {
            clients[i] = clients[--client_count];
            break;
        }
    }
}

static void close_connection(SmsConn conn, SmPointer data, int count, char **reasons)
{
    (void)data;
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    forget(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    say("closed");
}

static void set_properties(SmsConn conn, SmPointer data, int count, SmProp **props)
{
    (void)conn;
    (void)data;
    for (int i = 0; i < count; ++i) {
        if (strcmp(props[i]->name, SmRestartStyleHint) == 0 && props[i]->num_vals == 1 &&
            props[i]->vals[0].length >= 1)
            restart_style_hint = *(unsigned char *)props[i]->vals[0].value;
        SmFreeProperty(props[i]);
    }
    free(props);
}

static void delete_properties(SmsConn conn, SmPointer data, int count, char **names)
{
    (void)conn;
    (void)data;
    for (int i = 0; i < count; ++i)
        free(names[i]);
    free(names);
}

static void get_properties(SmsConn conn, SmPointer data)
{
    (void)data;
    SmsReturnProperties(conn, 0, NULL);
}

static Status new_client(SmsConn conn, SmPointer data, unsigned long *mask, SmsCallbacks *callbacks,
                         char **failure)
{
    (void)data;
    (void)failure;
    if (client_count == MAX_CLIENTS)
        return 0;
    clients[client_count++] = conn;
    memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = register_client;
    callbacks->interact_request.callback = interact_request;
    callbacks->interact_done.callback = interact_done;
    callbacks->save_yourself_request.callback = save_request;
    callbacks->save_yourself_phase2_request.callback = save_phase2_request;
    callbacks->save_yourself_done.callback = save_done;
    callbacks->close_connection.callback = close_connection;
    callbacks->set_properties.callback = set_properties;
    callbacks->delete_properties.callback = delete_properties;
    callbacks->get_properties.callback = get_properties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

/* Only local sockets are listened on, in a test's own session. */
static Bool any_host(char *host)
{
    (void)host;
    return True;
}

/* Kept by ICE itself, so that a connection closed inside a callback is gone here too. */
static IceConn connections[MAX_CLIENTS * 2];
static int connection_count;

static void watch(IceConn conn, IcePointer data, Bool opening, IcePointer *watch_data)
{
    (void)data;
    (void)watch_data;
    if (opening && connection_count < MAX_CLIENTS * 2) {
        connections[connection_count++] = conn;
        return;
    }
    for (int i = 0; i < connection_count; ++i) {
        if (connections[i] == conn) {
            connections[i] = connections[--connection_count];
            break;
        }
    }
}

int main(void)
{
    char error[256];
    if (!SmsInitialize("scrivlet-test", "1", new_client, NULL, any_host, sizeof error, error)) {
        fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj *listeners = NULL;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
        fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    /* The local socket only: no TCP listener is offered to clients. */
    int local = -1;
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(listeners[i], any_host);
        char *id = IceGetListenConnectionString(listeners[i]);
        if (local < 0 && strncmp(id, "local/", 6) == 0)
            local = i;
        free(id);
    }
    if (local < 0)
        return 1;
    char *address = IceGetListenConnectionString(listeners[local]);
    printf("SESSION_MANAGER=%s\n", address);
    fflush(stdout);
    free(address);

    IceAddConnectionWatch(watch, NULL);
    for (;;) {
        struct pollfd fds[1 + 1 + MAX_CLIENTS * 2];
        int n = 0;
        fds[n++] = (struct pollfd){.fd = STDIN_FILENO, .events = POLLIN};
        fds[n++] =
            (struct pollfd){.fd = IceGetListenConnectionNumber(listeners[local]), .events = POLLIN};
        for (int i = 0; i < connection_count; ++i)
            fds[n++] = (struct pollfd){.fd = IceConnectionNumber(connections[i]), .events = POLLIN};
        if (poll(fds, (nfds_t)n, -1) < 0)
            return 1;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char line[64];
            if (!fgets(line, sizeof line, stdin))
                return 0;
            if (strncmp(line, "hint", 4) == 0) {
                char said[32] = "restart-style-hint none";
                if (restart_style_hint >= 0)
                    snprintf(said, sizeof said, "restart-style-hint %d", restart_style_hint);
                say(said);
            }
            for (int i = 0; i < client_count; ++i) {
                if (strncmp(line, "save-local", 10) == 0)
                    SmsSaveYourself(clients[i], SmSaveLocal, False, SmInteractStyleNone, False);
                else if (strncmp(line, "save", 4) == 0)
                    SmsSaveYourself(clients[i], SmSaveBoth, True, SmInteractStyleNone, False);
                else if (strncmp(line, "die", 3) == 0)
                    SmsDie(clients[i]);
            }
        }
        if (fds[1].revents & POLLIN) {
            IceAcceptStatus status;
            IceConn conn = IceAcceptConnection(listeners[local], &status);
            if (conn && status != IceAcceptSuccess)
                IceCloseConnection(conn);
        }
        /* Messages may close connections: one at a time, then poll again. */
        for (int i = 2; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            IceConn conn = connections[i - 2];
            if (IceProcessMessages(conn, NULL, NULL) == IceProcessMessagesIOError) {
                if (IceConnectionStatus(conn) == IceConnectAccepted) {
                    SmsConn sms = NULL;
                    for (int c = 0; c < client_count; ++c)
                        if (SmsGetIceConnection(clients[c]) == conn)
                            sms = clients[c];
                    if (sms) {
                        forget(sms);
                        SmsCleanUp(sms);
                    }
                }
                IceSetShutdownNegotiation(conn, False);
                IceCloseConnection(conn);
            }
            break;
        }
    }
}
