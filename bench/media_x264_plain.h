#pragma once
// libx264 opened directly with the settings the H.264 wrapper gives it (baseline, one thread, no lookahead, no B
// pictures, ABR with a matching VBV), the reference the encoder benches run beside.
extern "C" {
#include <x264.h>
}

// Null when x264 does not open.
inline x264_t* OpenPlainX264(int aWidth, int aHeight, int aKeyInterval, int aKbps)
{
    x264_param_t p;
    x264_param_default(&p);
    p.i_log_level = X264_LOG_NONE;
    p.i_threads = 1;
    p.i_lookahead_threads = 1;
    p.i_sync_lookahead = 0;
    p.rc.i_lookahead = 0;
    p.rc.b_mb_tree = 0;
    p.i_bframe = 0;
    p.b_annexb = 0;
    p.b_repeat_headers = 1;
    p.i_csp = X264_CSP_I420;
    p.i_width = aWidth;
    p.i_height = aHeight;
    p.i_frame_reference = 1;
    p.i_dpb_size = 16;
    p.i_fps_num = 15;
    p.i_fps_den = 1;
    p.b_vfr_input = 0;
    p.i_keyint_max = aKeyInterval;
    p.i_keyint_min = 1;
    p.i_scenecut_threshold = 0;
    p.rc.i_rc_method = X264_RC_ABR;
    p.rc.i_bitrate = aKbps;
    p.rc.i_vbv_max_bitrate = aKbps;
    p.rc.i_vbv_buffer_size = aKbps;
    x264_param_apply_profile(&p, "baseline");
    return x264_encoder_open(&p);
}
