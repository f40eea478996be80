/* ALSA plug-ins for the sound layer's tests, loaded by alsa-lib from a configuration the test writes:
 *  - control "kwtest": a card's mixer elements (master, PCM, microphone monitor, capture inputs, a capture source,
 *    a boost) whose values live in a state file (field "state"), so every process sees the same mixer, and whose
 *    changes by any process come as value events;
 *  - PCM "kwtest": hardware that takes 16-bit samples at 44100 or 48000 Hz on 1 to 4 channels, for format probing.
 */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <alsa/pcm_external.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

/* One row of the mixer table. kw_start holds the fixed rows, and each open control works on its
   own copy in kw_ctl. */
struct kw_elem
{
    const char* name;
    int type;
    /* How many entries of value are in use, 1 or 2. With 1, value[1] still has its place in the
       state file, but kw_read and kw_write leave it alone. */
    unsigned int count;
    /* Both ends are allowed values; kw_write refuses anything outside them. */
    long min, max;
    long value[2];
};

/* Indexed by the value of "Capture Source": its start value 1 reads as "Line". */
static const char* const kw_sources[] = {"Mic", "Line"};

/* A row's position is its element key: kw_list hands out rows by offset, kw_find returns the
   index, and the other callbacks index with it. After a row is renamed, kw_load no longer matches
   its old line in an existing state file. */
static const struct kw_elem kw_start[] = {
    {"Master Playback Volume", SND_CTL_ELEM_TYPE_INTEGER, 2, 0, 31, {16, 16}},
    {"Master Playback Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1, 0, 1, {1, 0}},
    {"PCM Playback Volume", SND_CTL_ELEM_TYPE_INTEGER, 2, 0, 255, {128, 128}},
    {"PCM Playback Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1, 0, 1, {0, 0}},
    {"Mic Playback Volume", SND_CTL_ELEM_TYPE_INTEGER, 1, 0, 31, {10, 0}},
    {"Mic Playback Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1, 0, 1, {1, 0}},
    {"Mic Capture Volume", SND_CTL_ELEM_TYPE_INTEGER, 1, 0, 63, {20, 0}},
    {"Line Capture Volume", SND_CTL_ELEM_TYPE_INTEGER, 1, 0, 63, {30, 0}},
    {"Capture Volume", SND_CTL_ELEM_TYPE_INTEGER, 2, 0, 63, {40, 40}},
    {"Mic Boost Capture Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1, 0, 1, {0, 0}},
    {"Capture Source", SND_CTL_ELEM_TYPE_ENUMERATED, 1, 0, 1, {1, 0}},
};
#define KW_ELEMS (sizeof(kw_start) / sizeof(kw_start[0]))

struct kw_ctl
{
    /* The callbacks get a pointer to this member and reach the whole struct through its
       private_data. */
    snd_ctl_ext_t ext;
    struct kw_elem elems[KW_ELEMS];
    long seen[KW_ELEMS][2]; /* the values last told as events */
    char state[4096];
};

/* The state file: one line "name=v0,v1" per element, in the table's order. */
static void kw_load(struct kw_ctl* ctl)
{
    char line[256];
    FILE* file = fopen(ctl->state, "r");
    /* Start values go in first, so a missing file, a missing line or an unparsable number leaves
       an element at its default, not at what an earlier load left behind. */
    memcpy(ctl->elems, kw_start, sizeof(kw_start));
    if (file == NULL)
        return;
    while (fgets(line, sizeof(line), file) != NULL) {
        char* equal = strchr(line, '=');
        if (equal == NULL)
            continue;
        *equal = '\0';
        /* After the cut at '=' line holds the bare name: "PCM Playback Volume=100,90" selects that
           row and sets 100 and 90. An unknown name matches no row and is gone after the next
           kw_save. */
        for (unsigned int i = 0; i < KW_ELEMS; i++) {
            if (strcmp(line, ctl->elems[i].name) == 0)
                sscanf(equal + 1, "%ld,%ld", &ctl->elems[i].value[0], &ctl->elems[i].value[1]);
        }
    }
    fclose(file);
}

static void kw_save(struct kw_ctl* ctl)
{
    FILE* file = fopen(ctl->state, "w");
    if (file == NULL)
        return;
    for (unsigned int i = 0; i < KW_ELEMS; i++)
        fprintf(file, "%s=%ld,%ld\n", ctl->elems[i].name, ctl->elems[i].value[0], ctl->elems[i].value[1]);
    fclose(file);
}

static int kw_count(snd_ctl_ext_t* ext)
{
    (void)ext;
    return KW_ELEMS;
}

static int kw_list(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id)
{
    (void)ext;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, kw_start[offset].name);
    return 0;
}

static snd_ctl_ext_key_t kw_find(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id)
{
    (void)ext;
    const char* name = snd_ctl_elem_id_get_name(id);
    /* The name alone decides; the interface and index in the id are not compared. */
    for (unsigned int i = 0; i < KW_ELEMS; i++) {
        if (strcmp(name, kw_start[i].name) == 0)
            return i;
    }
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int kw_attribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* acc, unsigned int* count)
{
    (void)ext;
    *type = kw_start[key].type;
    *acc = SND_CTL_EXT_ACCESS_READWRITE;
    *count = kw_start[key].count;
    return 0;
}

static int kw_integer_info(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* min, long* max, long* step)
{
    (void)ext;
    *min = kw_start[key].min;
    *max = kw_start[key].max;
    *step = 1;
    return 0;
}

/* The key can be ignored because the table has a single enumerated row. The 2 has to agree with
   the length of kw_sources and with that row's max of 1. */
static int kw_enum_info(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int* items)
{
    (void)ext;
    (void)key;
    *items = 2;
    return 0;
}

static int kw_enum_name(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int item, char* name, size_t length)
{
    (void)ext;
    (void)key;
    if (item >= 2)
        return -EINVAL;
    snprintf(name, length, "%s", kw_sources[item]);
    return 0;
}

/* Reloads the file on every call, so a value written by another process is seen without waiting
   for its event. Switches come through here too, as alsa-lib reads booleans with the integer
   callback. */
static int kw_read(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    struct kw_ctl* ctl = ext->private_data;
    kw_load(ctl);
    for (unsigned int i = 0; i < ctl->elems[key].count; i++)
        value[i] = ctl->elems[key].value[i];
    return 0;
}

static int kw_write(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    struct kw_ctl* ctl = ext->private_data;
    int changed = 0;
    /* The fresh load matters because kw_save writes every element: saving from an old copy would
       undo what other processes changed meanwhile. */
    kw_load(ctl);
    for (unsigned int i = 0; i < ctl->elems[key].count; i++) {
        /* A refused value leaves the file as it was. Writing {20, 40} to the master volume (0 to
           31) stores 20 in memory and then fails on 40; the next kw_load replaces that 20 with the
           file's value. */
        if (value[i] < ctl->elems[key].min || value[i] > ctl->elems[key].max)
            return -EINVAL;
        changed |= ctl->elems[key].value[i] != value[i];
        ctl->elems[key].value[i] = value[i];
    }
    /* Written even when nothing changed. Watching processes then wake up, but kw_event finds no
       difference and reports nothing. */
    kw_save(ctl);
    return changed;
}

static int kw_read_enum(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int* items)
{
    long value[2] = {0, 0};
    kw_read(ext, key, value);
    *items = (unsigned int)value[0];
    return 0;
}

static int kw_write_enum(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int* items)
{
    long value[2] = {(long)*items, 0};
    /* The row's range of 0 to 1 guards the item number: 2 comes back as -EINVAL. */
    return kw_write(ext, key, value);
}

static void kw_subscribe(snd_ctl_ext_t* ext, int subscribe)
{
    (void)ext;
    (void)subscribe;
}

/* The state file changed (a write of any process): one value event per element whose values moved. */
static int kw_event(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* mask)
{
    struct kw_ctl* ctl = ext->private_data;
    char drain[4096];
    /* The descriptor is non-blocking, so read fails and ends the loop once nothing is pending. The
       notifications' content is not needed, as the comparison below finds what moved. Draining
       before the load means that a rewrite finishing later signals again. */
    while (read(ext->poll_fd, drain, sizeof(drain)) > 0) {
    }
    kw_load(ctl);
    for (unsigned int i = 0; i < KW_ELEMS; i++) {
        if (ctl->seen[i][0] != ctl->elems[i].value[0] || ctl->seen[i][1] != ctl->elems[i].value[1]) {
            /* Marked as told before returning, so the next call goes on to the next changed
               element. If master and PCM volume both moved, the first call reports the master, the
               second the PCM and the third returns -EAGAIN. The caller has to go on until then,
               because the descriptor is already drained. */
            ctl->seen[i][0] = ctl->elems[i].value[0];
            ctl->seen[i][1] = ctl->elems[i].value[1];
            snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
            snd_ctl_elem_id_set_name(id, kw_start[i].name);
            *mask = SND_CTL_EVENT_MASK_VALUE;
            return 1;
        }
    }
    return -EAGAIN;
}

static void kw_close(snd_ctl_ext_t* ext)
{
    struct kw_ctl* ctl = ext->private_data;
    /* ext lies inside ctl, so its descriptor has to be closed before the free. */
    close(ext->poll_fd);
    free(ctl);
}

static const snd_ctl_ext_callback_t kw_ctl_callback = {
    .elem_count = kw_count,
    .elem_list = kw_list,
    .find_elem = kw_find,
    .get_attribute = kw_attribute,
    .get_integer_info = kw_integer_info,
    .get_enumerated_info = kw_enum_info,
    .get_enumerated_name = kw_enum_name,
    .read_integer = kw_read,
    .read_enumerated = kw_read_enum,
    .write_integer = kw_write,
    .write_enumerated = kw_write_enum,
    .subscribe_events = kw_subscribe,
    .read_event = kw_event,
    .close = kw_close,
};

SND_CTL_PLUGIN_DEFINE_FUNC(kwtest)
{
    snd_config_iterator_t i, next;
    const char* state = NULL;
    (void)root;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(n, &id) < 0)
            continue;
        /* Other fields of the definition are passed over; only a "state" that is not a string is
           an error. */
        if (strcmp(id, "state") == 0 && snd_config_get_string(n, &state) < 0)
            return -EINVAL;
    }
    if (state == NULL)
        return -EINVAL;
    struct kw_ctl* ctl = calloc(1, sizeof(*ctl));
    if (ctl == NULL)
        return -ENOMEM;
    /* The string belongs to the configuration, so the control keeps its own copy of the path. */
    snprintf(ctl->state, sizeof(ctl->state), "%s", state);
    kw_load(ctl);
    ctl->ext.version = SND_CTL_EXT_VERSION;
    ctl->ext.card_idx = 0;
    snprintf(ctl->ext.id, sizeof(ctl->ext.id), "kwtest");
    snprintf(ctl->ext.driver, sizeof(ctl->ext.driver), "kwtest");
    snprintf(ctl->ext.name, sizeof(ctl->ext.name), "Test Card");
    snprintf(ctl->ext.longname, sizeof(ctl->ext.longname), "The sound layer's test card");
    snprintf(ctl->ext.mixername, sizeof(ctl->ext.mixername), "Test Card Mixer");
    /* Has to come before the watch: inotify_add_watch needs an existing file, and this write then
       causes no event on this control. Values already in the file survive, since kw_load has just
       read them; missing elements are added with their start values. */
    kw_save(ctl);
    /* The values found at opening count as told, so only later changes become events. */
    for (unsigned int i = 0; i < KW_ELEMS; i++) {
        ctl->seen[i][0] = ctl->elems[i].value[0];
        ctl->seen[i][1] = ctl->elems[i].value[1];
    }
    /* Readable whenever a process rewrote the state file. */
    ctl->ext.poll_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (ctl->ext.poll_fd < 0 || inotify_add_watch(ctl->ext.poll_fd, ctl->state, IN_CLOSE_WRITE) < 0) {
        if (ctl->ext.poll_fd >= 0)
            close(ctl->ext.poll_fd);
        free(ctl);
        return -errno;
    }
    ctl->ext.callback = &kw_ctl_callback;
    ctl->ext.private_data = ctl;
    /* Until this succeeds the descriptor and ctl are released here; afterwards kw_close does it. */
    int error = snd_ctl_ext_create(&ctl->ext, name, mode);
    if (error < 0) {
        close(ctl->ext.poll_fd);
        free(ctl);
        return error;
    }
    *handlep = ctl->ext.handle;
    return 0;
}
SND_CTL_PLUGIN_SYMBOL(kwtest);

struct kw_pcm
{
    snd_pcm_ioplug_t io;
};

static int kw_pcm_start(snd_pcm_ioplug_t* io)
{
    (void)io;
    return 0;
}

static int kw_pcm_stop(snd_pcm_ioplug_t* io)
{
    (void)io;
    return 0;
}

static snd_pcm_sframes_t kw_pcm_pointer(snd_pcm_ioplug_t* io)
{
    (void)io;
    /* The position stays at 0, so the device never reports any sample as played or recorded.
       Opening it and negotiating parameters work without more. */
    return 0;
}

static int kw_pcm_close(snd_pcm_ioplug_t* io)
{
    /* private_data is the kw_pcm that contains io, so the descriptor is closed before the memory
       goes. */
    close(io->poll_fd);
    free(io->private_data);
    return 0;
}

static const snd_pcm_ioplug_callback_t kw_pcm_callback = {
    .start = kw_pcm_start,
    .stop = kw_pcm_stop,
    .pointer = kw_pcm_pointer,
    .close = kw_pcm_close,
};

SND_PCM_PLUGIN_DEFINE_FUNC(kwtest)
{
    (void)root;
    (void)conf;
    struct kw_pcm* pcm = calloc(1, sizeof(*pcm));
    if (pcm == NULL)
        return -ENOMEM;
    pcm->io.version = SND_PCM_IOPLUG_VERSION;
    pcm->io.name = "The sound layer's test hardware";
    pcm->io.callback = &kw_pcm_callback;
    pcm->io.private_data = pcm;
    /* Nothing here writes to this eventfd, so it does not become readable; it only gives the
       plug-in a descriptor to poll. */
    pcm->io.poll_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    pcm->io.poll_events = POLLIN;
    int error = snd_pcm_ioplug_create(&pcm->io, name, stream, mode);
    if (error < 0) {
        close(pcm->io.poll_fd);
        free(pcm);
        return error;
    }
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE};
    static const unsigned int rates[] = {44100, 48000};
    /* The limits attach to the PCM that snd_pcm_ioplug_create made, so they can't be set earlier.
       Lists allow exactly their entries (44100 or 48000, nothing between), while the channel limit
       is a range with both ends included. */
    snd_pcm_ioplug_set_param_list(&pcm->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
    snd_pcm_ioplug_set_param_list(&pcm->io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats);
    snd_pcm_ioplug_set_param_list(&pcm->io, SND_PCM_IOPLUG_HW_RATE, 2, rates);
    snd_pcm_ioplug_set_param_minmax(&pcm->io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 4);
    *pcmp = pcm->io.pcm;
    return 0;
}
SND_PCM_PLUGIN_SYMBOL(kwtest);
