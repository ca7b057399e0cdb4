// SPDX-License-Identifier: GPL-3.0-or-later
/* Times X events for the benchmark, without a process start in the way.
 *   xwait dock WINDOW -- PROGRAM ARGS...   exec PROGRAM, wait until a window is
 *                                          mapped inside WINDOW (the tray);
 *                                          prints "<ms> <pid>"
 *   xwait click X Y                        click (XTest) and wait for the next
 *                                          managed top-level map; prints "<ms>"
 *   xwait menu X Y                         click and wait for the next
 *                                          override-redirect map (a menu);
 *                                          prints "<ms> <window>"
 *   xwait key KEYCODE [MODIFIER_KEYCODES]  press the combination and wait for
 *                                          the next managed top-level map;
 *                                          prints "<ms>"
 *   xwait away X Y                         click (XTest) and wait for the next
 *                                          top-level unmap (a note closing);
 *                                          prints "<ms>"
 * A menu or tooltip is override-redirect; a note window is managed by the
 * window manager, so only a managed map counts as a window shown.
 * Prints -1 on a 5 s time-out. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

enum { ANY_WINDOW = -1, MANAGED = 0, OVERRIDE_REDIRECT = 1 };

static int off_screen(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), NULL);
    if (!geometry)
        return 1;
    int off = geometry->x + geometry->width <= 0 || geometry->y + geometry->height <= 0;
    free(geometry);
    return off;
}

/* Waits for a MapNotify of the given kind; returns the window, 0 on time-out. */
static xcb_window_t wait_for_map(xcb_connection_t *c, int kind, double start)
{
    for (;;) {
        xcb_generic_event_t *event;
        while ((event = xcb_poll_for_event(c))) {
            xcb_window_t got = 0;
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const xcb_map_notify_event_t *map = (const xcb_map_notify_event_t *)event;
                if (kind == ANY_WINDOW || map->override_redirect == kind)
                    got = map->window;
                if (got && kind == OVERRIDE_REDIRECT && off_screen(c, got))
                    got = 0; /* a toolkit's helper window, not a menu */
            }
            free(event);
            if (got)
                return got;
        }
        if (xcb_connection_has_error(c) || now_ms() - start > 5000)
            return 0;
        usleep(200);
    }
}

/* Waits for an UnmapNotify of a top-level window; returns 1, 0 on time-out. */
static int wait_for_unmap(xcb_connection_t *c, double start)
{
    for (;;) {
        xcb_generic_event_t *event;
        while ((event = xcb_poll_for_event(c))) {
            const int unmapped = (event->response_type & 0x7f) == XCB_UNMAP_NOTIFY;
            free(event);
            if (unmapped)
                return 1;
        }
        if (xcb_connection_has_error(c) || now_ms() - start > 5000)
            return 0;
        usleep(200);
    }
}

static void select_substructure(xcb_connection_t *c, xcb_window_t window)
{
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 3;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    if (strcmp(argv[1], "dock") == 0 && argc >= 5) {
        xcb_window_t tray = (xcb_window_t)strtoul(argv[2], NULL, 0);
        select_substructure(c, tray);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
        double start = now_ms();
        pid_t pid = fork();
        if (pid == 0) {
            /* Not our stdout: the caller reads it to its end. */
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            setsid();
            execvp(argv[4], argv + 4);
            _exit(127);
        }
        /* The tray maps the socket it embedded the icon into. */
        int ok = wait_for_map(c, ANY_WINDOW, start) != 0;
        printf("%.2f %d\n", ok ? now_ms() - start : -1.0, (int)pid);
        return 0;
    }

    select_substructure(c, root);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    double start;
    const int menu = strcmp(argv[1], "menu") == 0;
    const int away = strcmp(argv[1], "away") == 0;
    if ((menu || away || strcmp(argv[1], "click") == 0) && argc >= 4) {
        xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, (int16_t)atoi(argv[2]),
                         (int16_t)atoi(argv[3]));
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
        usleep(30000);
        start = now_ms();
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    } else if (strcmp(argv[1], "key") == 0) {
        start = now_ms();
        for (int i = 3; i < argc; ++i)
            xcb_test_fake_input(c, XCB_KEY_PRESS, (uint8_t)atoi(argv[i]), XCB_CURRENT_TIME,
                                XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_PRESS, (uint8_t)atoi(argv[2]), XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, (uint8_t)atoi(argv[2]), XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        for (int i = argc - 1; i >= 3; --i)
            xcb_test_fake_input(c, XCB_KEY_RELEASE, (uint8_t)atoi(argv[i]), XCB_CURRENT_TIME,
                                XCB_NONE, 0, 0, 0);
    } else {
        return 2;
    }
    xcb_flush(c);
    if (away) {
        const int closed = wait_for_unmap(c, start);
        // (And when the click went, on the monotonic clock, for what follows it.)
        printf("%.2f %.3f\n", closed ? now_ms() - start : -1.0, start);
        return 0;
    }
    xcb_window_t shown = wait_for_map(c, menu ? OVERRIDE_REDIRECT : MANAGED, start);
    if (menu)
        printf("%.2f %u\n", shown ? now_ms() - start : -1.0, (unsigned)shown);
    else
        printf("%.2f\n", shown ? now_ms() - start : -1.0);
    return 0;
}
