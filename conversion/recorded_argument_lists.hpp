// ffmpeg's argument lists of both faces for every built-in profile, as the two faces
// composed them before they shared one planner: one case a line, its fields separated
// by tabs (the face and its case, the format, the profile, then the arguments). Changed
// since in both faces alike: "-row-mt 1" for VP9, and GIF frame-rate filters that pass
// the last frame on ("fps=10:eof_action=pass"), so a still keeps its one frame.
#pragma once

namespace ostrimo {

// Each profile has four cases. The window ones add "-y" and "-progress pipe:1"; the clip ones put
// "-ss" and "-to" before "-i", and write to "file:-out/part", where the prefix keeps the leading
// dash from being read as an option. Fields must stay separated by real tabs, since paths such as
// "/media/holiday clip.mov" and profile names contain spaces. The literal is raw: a backslash
// would stand for itself, and a bracket followed by a double quote would end it. It opens with a
// line break, so splitting at '\n' gives an empty first piece that is no case.
inline constexpr const char* RECORDED_ARGUMENT_LISTS = R"(
command line	WebM	High Quality VP9	ffmpeg	-i	/media/holiday clip.mov	-c:v	libvpx-vp9	-crf	30	-speed	0	-c:a	libopus	-b:a	128k	-b:v	0	-row-mt	1	/media/holiday clip_converted.webm
command line clip	WebM	High Quality VP9	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libvpx-vp9	-crf	30	-speed	0	-c:a	libopus	-b:a	128k	-b:v	0	-row-mt	1	file:-out/part
window	WebM	High Quality VP9	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libvpx-vp9	-crf	30	-speed	0	-c:a	libopus	-b:a	128k	-b:v	0	-row-mt	1	-progress	pipe:1	/media/holiday clip_converted.webm
window odd paths	WebM	High Quality VP9	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libvpx-vp9	-crf	30	-speed	0	-c:a	libopus	-b:a	128k	-b:v	0	-row-mt	1	-progress	pipe:1	media/Holiday.we.webm
command line	WebM	Balanced VP9	ffmpeg	-i	/media/holiday clip.mov	-c:v	libvpx-vp9	-crf	32	-speed	2	-c:a	libopus	-b:a	96k	-b:v	0	-row-mt	1	/media/holiday clip_converted.webm
command line clip	WebM	Balanced VP9	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libvpx-vp9	-crf	32	-speed	2	-c:a	libopus	-b:a	96k	-b:v	0	-row-mt	1	file:-out/part
window	WebM	Balanced VP9	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libvpx-vp9	-crf	32	-speed	2	-c:a	libopus	-b:a	96k	-b:v	0	-row-mt	1	-progress	pipe:1	/media/holiday clip_converted.webm
window odd paths	WebM	Balanced VP9	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libvpx-vp9	-crf	32	-speed	2	-c:a	libopus	-b:a	96k	-b:v	0	-row-mt	1	-progress	pipe:1	media/Holiday.we.webm
command line	WebM	Fast VP9	ffmpeg	-i	/media/holiday clip.mov	-c:v	libvpx-vp9	-crf	35	-speed	4	-c:a	libopus	-b:a	64k	-b:v	0	-row-mt	1	/media/holiday clip_converted.webm
command line clip	WebM	Fast VP9	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libvpx-vp9	-crf	35	-speed	4	-c:a	libopus	-b:a	64k	-b:v	0	-row-mt	1	file:-out/part
window	WebM	Fast VP9	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libvpx-vp9	-crf	35	-speed	4	-c:a	libopus	-b:a	64k	-b:v	0	-row-mt	1	-progress	pipe:1	/media/holiday clip_converted.webm
window odd paths	WebM	Fast VP9	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libvpx-vp9	-crf	35	-speed	4	-c:a	libopus	-b:a	64k	-b:v	0	-row-mt	1	-progress	pipe:1	media/Holiday.we.webm
command line	WebM	VP8 Legacy	ffmpeg	-i	/media/holiday clip.mov	-c:v	libvpx	-crf	10	-speed	1	-c:a	libvorbis	-b:a	128k	-b:v	1M	/media/holiday clip_converted.webm
command line clip	WebM	VP8 Legacy	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libvpx	-crf	10	-speed	1	-c:a	libvorbis	-b:a	128k	-b:v	1M	file:-out/part
window	WebM	VP8 Legacy	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libvpx	-crf	10	-speed	1	-c:a	libvorbis	-b:a	128k	-b:v	1M	-progress	pipe:1	/media/holiday clip_converted.webm
window odd paths	WebM	VP8 Legacy	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libvpx	-crf	10	-speed	1	-c:a	libvorbis	-b:a	128k	-b:v	1M	-progress	pipe:1	media/Holiday.we.webm
command line	MP4	High Quality H.264	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	/media/holiday clip_converted.mp4
command line clip	MP4	High Quality H.264	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	file:-out/part
window	MP4	High Quality H.264	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	-progress	pipe:1	/media/holiday clip_converted.mp4
window odd paths	MP4	High Quality H.264	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx264	-crf	18	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	-progress	pipe:1	media/Holiday.mp.mp4
command line	MP4	Balanced H.264	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	/media/holiday clip_converted.mp4
command line clip	MP4	Balanced H.264	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	file:-out/part
window	MP4	Balanced H.264	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	-progress	pipe:1	/media/holiday clip_converted.mp4
window odd paths	MP4	Balanced H.264	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	-progress	pipe:1	media/Holiday.mp.mp4
command line	MP4	Fast H.264	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx264	-crf	28	-preset	fast	-c:a	aac	-b:a	96k	-movflags	+faststart	/media/holiday clip_converted.mp4
command line clip	MP4	Fast H.264	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx264	-crf	28	-preset	fast	-c:a	aac	-b:a	96k	-movflags	+faststart	file:-out/part
window	MP4	Fast H.264	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx264	-crf	28	-preset	fast	-c:a	aac	-b:a	96k	-movflags	+faststart	-progress	pipe:1	/media/holiday clip_converted.mp4
window odd paths	MP4	Fast H.264	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx264	-crf	28	-preset	fast	-c:a	aac	-b:a	96k	-movflags	+faststart	-progress	pipe:1	media/Holiday.mp.mp4
command line	MP4	High Quality H.265	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx265	-crf	20	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	-tag:v	hvc1	/media/holiday clip_converted.mp4
command line clip	MP4	High Quality H.265	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx265	-crf	20	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	-tag:v	hvc1	file:-out/part
window	MP4	High Quality H.265	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx265	-crf	20	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	-tag:v	hvc1	-progress	pipe:1	/media/holiday clip_converted.mp4
window odd paths	MP4	High Quality H.265	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx265	-crf	20	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	-tag:v	hvc1	-progress	pipe:1	media/Holiday.mp.mp4
command line	MP4	Balanced H.265	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx265	-crf	24	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	-tag:v	hvc1	/media/holiday clip_converted.mp4
command line clip	MP4	Balanced H.265	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx265	-crf	24	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	-tag:v	hvc1	file:-out/part
window	MP4	Balanced H.265	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx265	-crf	24	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	-tag:v	hvc1	-progress	pipe:1	/media/holiday clip_converted.mp4
window odd paths	MP4	Balanced H.265	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx265	-crf	24	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	-tag:v	hvc1	-progress	pipe:1	media/Holiday.mp.mp4
command line	MP4	Ultra Quality H.265	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx265	-crf	16	-preset	veryslow	-c:a	aac	-b:a	256k	-movflags	+faststart	-tag:v	hvc1	/media/holiday clip_converted.mp4
command line clip	MP4	Ultra Quality H.265	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx265	-crf	16	-preset	veryslow	-c:a	aac	-b:a	256k	-movflags	+faststart	-tag:v	hvc1	file:-out/part
window	MP4	Ultra Quality H.265	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx265	-crf	16	-preset	veryslow	-c:a	aac	-b:a	256k	-movflags	+faststart	-tag:v	hvc1	-progress	pipe:1	/media/holiday clip_converted.mp4
window odd paths	MP4	Ultra Quality H.265	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx265	-crf	16	-preset	veryslow	-c:a	aac	-b:a	256k	-movflags	+faststart	-tag:v	hvc1	-progress	pipe:1	media/Holiday.mp.mp4
command line	MP4	Archival H.265 10-bit	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx265	-crf	18	-preset	slow	-c:a	flac	-movflags	+faststart	-tag:v	hvc1	-pix_fmt	yuv420p10le	-x265-params	profile=main10	-strict	experimental	/media/holiday clip_converted.mp4
command line clip	MP4	Archival H.265 10-bit	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx265	-crf	18	-preset	slow	-c:a	flac	-movflags	+faststart	-tag:v	hvc1	-pix_fmt	yuv420p10le	-x265-params	profile=main10	-strict	experimental	file:-out/part
window	MP4	Archival H.265 10-bit	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx265	-crf	18	-preset	slow	-c:a	flac	-movflags	+faststart	-tag:v	hvc1	-pix_fmt	yuv420p10le	-x265-params	profile=main10	-strict	experimental	-progress	pipe:1	/media/holiday clip_converted.mp4
window odd paths	MP4	Archival H.265 10-bit	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx265	-crf	18	-preset	slow	-c:a	flac	-movflags	+faststart	-tag:v	hvc1	-pix_fmt	yuv420p10le	-x265-params	profile=main10	-strict	experimental	-progress	pipe:1	media/Holiday.mp.mp4
command line	MKV	High Quality H.264	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	ac3	-b:a	320k	/media/holiday clip_converted.mkv
command line clip	MKV	High Quality H.264	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	ac3	-b:a	320k	file:-out/part
window	MKV	High Quality H.264	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	ac3	-b:a	320k	-progress	pipe:1	/media/holiday clip_converted.mkv
window odd paths	MKV	High Quality H.264	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx264	-crf	18	-preset	slow	-c:a	ac3	-b:a	320k	-progress	pipe:1	media/Holiday.mk.mkv
command line	MKV	Balanced H.264	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	192k	/media/holiday clip_converted.mkv
command line clip	MKV	Balanced H.264	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	192k	file:-out/part
window	MKV	Balanced H.264	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	192k	-progress	pipe:1	/media/holiday clip_converted.mkv
window odd paths	MKV	Balanced H.264	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	192k	-progress	pipe:1	media/Holiday.mk.mkv
command line	MKV	High Quality H.265	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx265	-crf	20	-preset	slow	-c:a	ac3	-b:a	320k	/media/holiday clip_converted.mkv
command line clip	MKV	High Quality H.265	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx265	-crf	20	-preset	slow	-c:a	ac3	-b:a	320k	file:-out/part
window	MKV	High Quality H.265	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx265	-crf	20	-preset	slow	-c:a	ac3	-b:a	320k	-progress	pipe:1	/media/holiday clip_converted.mkv
window odd paths	MKV	High Quality H.265	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx265	-crf	20	-preset	slow	-c:a	ac3	-b:a	320k	-progress	pipe:1	media/Holiday.mk.mkv
command line	MKV	Copy Streams	ffmpeg	-i	/media/holiday clip.mov	-c:v	copy	-c:a	copy	/media/holiday clip_converted.mkv
command line clip	MKV	Copy Streams	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	copy	-c:a	copy	file:-out/part
window	MKV	Copy Streams	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	copy	-c:a	copy	-progress	pipe:1	/media/holiday clip_converted.mkv
window odd paths	MKV	Copy Streams	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	copy	-c:a	copy	-progress	pipe:1	media/Holiday.mk.mkv
command line	AVI	High Quality	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	mp3	-b:a	192k	/media/holiday clip_converted.avi
command line clip	AVI	High Quality	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	mp3	-b:a	192k	file:-out/part
window	AVI	High Quality	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	mp3	-b:a	192k	-progress	pipe:1	/media/holiday clip_converted.avi
window odd paths	AVI	High Quality	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx264	-crf	18	-preset	slow	-c:a	mp3	-b:a	192k	-progress	pipe:1	media/Holiday.av.avi
command line	AVI	Balanced	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	mp3	-b:a	128k	/media/holiday clip_converted.avi
command line clip	AVI	Balanced	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	mp3	-b:a	128k	file:-out/part
window	AVI	Balanced	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	mp3	-b:a	128k	-progress	pipe:1	/media/holiday clip_converted.avi
window odd paths	AVI	Balanced	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx264	-crf	23	-preset	medium	-c:a	mp3	-b:a	128k	-progress	pipe:1	media/Holiday.av.avi
command line	AVI	XVID Compatible	ffmpeg	-i	/media/holiday clip.mov	-c:v	libxvid	-c:a	mp3	-b:a	128k	-qscale:v	4	/media/holiday clip_converted.avi
command line clip	AVI	XVID Compatible	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libxvid	-c:a	mp3	-b:a	128k	-qscale:v	4	file:-out/part
window	AVI	XVID Compatible	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libxvid	-c:a	mp3	-b:a	128k	-qscale:v	4	-progress	pipe:1	/media/holiday clip_converted.avi
window odd paths	AVI	XVID Compatible	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libxvid	-c:a	mp3	-b:a	128k	-qscale:v	4	-progress	pipe:1	media/Holiday.av.avi
command line	MOV	High Quality	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	/media/holiday clip_converted.mov
command line clip	MOV	High Quality	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	file:-out/part
window	MOV	High Quality	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx264	-crf	18	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	-progress	pipe:1	/media/holiday clip_converted.mov
window odd paths	MOV	High Quality	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx264	-crf	18	-preset	slow	-c:a	aac	-b:a	192k	-movflags	+faststart	-progress	pipe:1	media/Holiday.mo.mov
command line	MOV	Balanced	ffmpeg	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	/media/holiday clip_converted.mov
command line clip	MOV	Balanced	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	file:-out/part
window	MOV	Balanced	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	-progress	pipe:1	/media/holiday clip_converted.mov
window odd paths	MOV	Balanced	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	libx264	-crf	23	-preset	medium	-c:a	aac	-b:a	128k	-movflags	+faststart	-progress	pipe:1	media/Holiday.mo.mov
command line	MOV	ProRes Proxy	ffmpeg	-i	/media/holiday clip.mov	-c:v	prores_ks	-c:a	pcm_s16le	-profile:v	0	/media/holiday clip_converted.mov
command line clip	MOV	ProRes Proxy	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	prores_ks	-c:a	pcm_s16le	-profile:v	0	file:-out/part
window	MOV	ProRes Proxy	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	prores_ks	-c:a	pcm_s16le	-profile:v	0	-progress	pipe:1	/media/holiday clip_converted.mov
window odd paths	MOV	ProRes Proxy	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	prores_ks	-c:a	pcm_s16le	-profile:v	0	-progress	pipe:1	media/Holiday.mo.mov
command line	MOV	ProRes 422	ffmpeg	-i	/media/holiday clip.mov	-c:v	prores_ks	-c:a	pcm_s16le	-profile:v	2	/media/holiday clip_converted.mov
command line clip	MOV	ProRes 422	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	prores_ks	-c:a	pcm_s16le	-profile:v	2	file:-out/part
window	MOV	ProRes 422	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	prores_ks	-c:a	pcm_s16le	-profile:v	2	-progress	pipe:1	/media/holiday clip_converted.mov
window odd paths	MOV	ProRes 422	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	prores_ks	-c:a	pcm_s16le	-profile:v	2	-progress	pipe:1	media/Holiday.mo.mov
command line	FLV	High Quality	ffmpeg	-i	/media/holiday clip.mov	-c:v	flv	-c:a	mp3	-b:a	128k	-qscale:v	3	/media/holiday clip_converted.flv
command line clip	FLV	High Quality	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	flv	-c:a	mp3	-b:a	128k	-qscale:v	3	file:-out/part
window	FLV	High Quality	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	flv	-c:a	mp3	-b:a	128k	-qscale:v	3	-progress	pipe:1	/media/holiday clip_converted.flv
window odd paths	FLV	High Quality	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	flv	-c:a	mp3	-b:a	128k	-qscale:v	3	-progress	pipe:1	media/Holiday.fl.flv
command line	FLV	Balanced	ffmpeg	-i	/media/holiday clip.mov	-c:v	flv	-c:a	mp3	-b:a	96k	-qscale:v	5	/media/holiday clip_converted.flv
command line clip	FLV	Balanced	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	flv	-c:a	mp3	-b:a	96k	-qscale:v	5	file:-out/part
window	FLV	Balanced	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	flv	-c:a	mp3	-b:a	96k	-qscale:v	5	-progress	pipe:1	/media/holiday clip_converted.flv
window odd paths	FLV	Balanced	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	flv	-c:a	mp3	-b:a	96k	-qscale:v	5	-progress	pipe:1	media/Holiday.fl.flv
command line	GIF	High Quality	ffmpeg	-i	/media/holiday clip.mov	-c:v	gif	-vf	fps=15:eof_action=pass,scale=720:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse	/media/holiday clip_converted.gif
command line clip	GIF	High Quality	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	gif	-vf	fps=15:eof_action=pass,scale=720:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse	file:-out/part
window	GIF	High Quality	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	gif	-vf	fps=15:eof_action=pass,scale=720:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse	-progress	pipe:1	/media/holiday clip_converted.gif
window odd paths	GIF	High Quality	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	gif	-vf	fps=15:eof_action=pass,scale=720:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse	-progress	pipe:1	media/Holiday.gi.gif
command line	GIF	Balanced	ffmpeg	-i	/media/holiday clip.mov	-c:v	gif	-vf	fps=10:eof_action=pass,scale=480:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse	/media/holiday clip_converted.gif
command line clip	GIF	Balanced	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	gif	-vf	fps=10:eof_action=pass,scale=480:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse	file:-out/part
window	GIF	Balanced	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	gif	-vf	fps=10:eof_action=pass,scale=480:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse	-progress	pipe:1	/media/holiday clip_converted.gif
window odd paths	GIF	Balanced	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	gif	-vf	fps=10:eof_action=pass,scale=480:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse	-progress	pipe:1	media/Holiday.gi.gif
command line	GIF	Small/Fast	ffmpeg	-i	/media/holiday clip.mov	-c:v	gif	-vf	fps=8:eof_action=pass,scale=320:-1:flags=lanczos	/media/holiday clip_converted.gif
command line clip	GIF	Small/Fast	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	gif	-vf	fps=8:eof_action=pass,scale=320:-1:flags=lanczos	file:-out/part
window	GIF	Small/Fast	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	gif	-vf	fps=8:eof_action=pass,scale=320:-1:flags=lanczos	-progress	pipe:1	/media/holiday clip_converted.gif
window odd paths	GIF	Small/Fast	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	gif	-vf	fps=8:eof_action=pass,scale=320:-1:flags=lanczos	-progress	pipe:1	media/Holiday.gi.gif
command line	Audio Only	MP3 High Quality	ffmpeg	-i	/media/holiday clip.mov	-c:a	libmp3lame	-b:a	320k	-vn	/media/holiday clip_converted.mp3
command line clip	Audio Only	MP3 High Quality	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:a	libmp3lame	-b:a	320k	-vn	file:-out/part
window	Audio Only	MP3 High Quality	ffmpeg	-y	-i	/media/holiday clip.mov	-c:a	libmp3lame	-b:a	320k	-vn	-progress	pipe:1	/media/holiday clip_converted.mp3
window odd paths	Audio Only	MP3 High Quality	ffmpeg	-y	-i	./media//-holiday.MOV	-c:a	libmp3lame	-b:a	320k	-vn	-progress	pipe:1	media/Holiday.mp.mp3
command line	Audio Only	MP3 Standard	ffmpeg	-i	/media/holiday clip.mov	-c:a	libmp3lame	-b:a	192k	-vn	/media/holiday clip_converted.mp3
command line clip	Audio Only	MP3 Standard	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:a	libmp3lame	-b:a	192k	-vn	file:-out/part
window	Audio Only	MP3 Standard	ffmpeg	-y	-i	/media/holiday clip.mov	-c:a	libmp3lame	-b:a	192k	-vn	-progress	pipe:1	/media/holiday clip_converted.mp3
window odd paths	Audio Only	MP3 Standard	ffmpeg	-y	-i	./media//-holiday.MOV	-c:a	libmp3lame	-b:a	192k	-vn	-progress	pipe:1	media/Holiday.mp.mp3
command line	Audio Only	AAC High Quality	ffmpeg	-i	/media/holiday clip.mov	-c:a	aac	-b:a	256k	-vn	/media/holiday clip_converted.m4a
command line clip	Audio Only	AAC High Quality	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:a	aac	-b:a	256k	-vn	file:-out/part
window	Audio Only	AAC High Quality	ffmpeg	-y	-i	/media/holiday clip.mov	-c:a	aac	-b:a	256k	-vn	-progress	pipe:1	/media/holiday clip_converted.m4a
window odd paths	Audio Only	AAC High Quality	ffmpeg	-y	-i	./media//-holiday.MOV	-c:a	aac	-b:a	256k	-vn	-progress	pipe:1	media/Holiday.m4.m4a
command line	Audio Only	FLAC Lossless	ffmpeg	-i	/media/holiday clip.mov	-c:a	flac	-vn	/media/holiday clip_converted.flac
command line clip	Audio Only	FLAC Lossless	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:a	flac	-vn	file:-out/part
window	Audio Only	FLAC Lossless	ffmpeg	-y	-i	/media/holiday clip.mov	-c:a	flac	-vn	-progress	pipe:1	/media/holiday clip_converted.flac
window odd paths	Audio Only	FLAC Lossless	ffmpeg	-y	-i	./media//-holiday.MOV	-c:a	flac	-vn	-progress	pipe:1	media/Holiday.fl.flac
command line	Audio Only	WAV Uncompressed	ffmpeg	-i	/media/holiday clip.mov	-c:a	pcm_s16le	-vn	/media/holiday clip_converted.wav
command line clip	Audio Only	WAV Uncompressed	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:a	pcm_s16le	-vn	file:-out/part
window	Audio Only	WAV Uncompressed	ffmpeg	-y	-i	/media/holiday clip.mov	-c:a	pcm_s16le	-vn	-progress	pipe:1	/media/holiday clip_converted.wav
window odd paths	Audio Only	WAV Uncompressed	ffmpeg	-y	-i	./media//-holiday.MOV	-c:a	pcm_s16le	-vn	-progress	pipe:1	media/Holiday.wa.wav
command line	Professional Audio	AIFF Uncompressed	ffmpeg	-i	/media/holiday clip.mov	-c:a	pcm_s16be	-vn	/media/holiday clip_converted.aiff
command line clip	Professional Audio	AIFF Uncompressed	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:a	pcm_s16be	-vn	file:-out/part
window	Professional Audio	AIFF Uncompressed	ffmpeg	-y	-i	/media/holiday clip.mov	-c:a	pcm_s16be	-vn	-progress	pipe:1	/media/holiday clip_converted.aiff
window odd paths	Professional Audio	AIFF Uncompressed	ffmpeg	-y	-i	./media//-holiday.MOV	-c:a	pcm_s16be	-vn	-progress	pipe:1	media/Holiday.ai.aiff
command line	Professional Audio	WAV 24-bit	ffmpeg	-i	/media/holiday clip.mov	-c:a	pcm_s24le	-vn	/media/holiday clip_converted.wav
command line clip	Professional Audio	WAV 24-bit	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:a	pcm_s24le	-vn	file:-out/part
window	Professional Audio	WAV 24-bit	ffmpeg	-y	-i	/media/holiday clip.mov	-c:a	pcm_s24le	-vn	-progress	pipe:1	/media/holiday clip_converted.wav
window odd paths	Professional Audio	WAV 24-bit	ffmpeg	-y	-i	./media//-holiday.MOV	-c:a	pcm_s24le	-vn	-progress	pipe:1	media/Holiday.wa.wav
command line	Professional Audio	WAV 32-bit Float	ffmpeg	-i	/media/holiday clip.mov	-c:a	pcm_f32le	-vn	/media/holiday clip_converted.wav
command line clip	Professional Audio	WAV 32-bit Float	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:a	pcm_f32le	-vn	file:-out/part
window	Professional Audio	WAV 32-bit Float	ffmpeg	-y	-i	/media/holiday clip.mov	-c:a	pcm_f32le	-vn	-progress	pipe:1	/media/holiday clip_converted.wav
window odd paths	Professional Audio	WAV 32-bit Float	ffmpeg	-y	-i	./media//-holiday.MOV	-c:a	pcm_f32le	-vn	-progress	pipe:1	media/Holiday.wa.wav
command line	Image Sequence	TIFF Uncompressed	ffmpeg	-i	/media/holiday clip.mov	-c:v	tiff	-compression_algo	raw	/media/holiday clip_converted_%04d.tiff
command line clip	Image Sequence	TIFF Uncompressed	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	tiff	-compression_algo	raw	file:-out/part
window	Image Sequence	TIFF Uncompressed	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	tiff	-compression_algo	raw	-progress	pipe:1	/media/holiday clip_converted_%04d.tiff
window odd paths	Image Sequence	TIFF Uncompressed	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	tiff	-compression_algo	raw	-progress	pipe:1	media/Holiday_%0_%04d.tiff
command line	Image Sequence	TIFF LZW Compressed	ffmpeg	-i	/media/holiday clip.mov	-c:v	tiff	-compression_algo	lzw	/media/holiday clip_converted_%04d.tiff
command line clip	Image Sequence	TIFF LZW Compressed	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	tiff	-compression_algo	lzw	file:-out/part
window	Image Sequence	TIFF LZW Compressed	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	tiff	-compression_algo	lzw	-progress	pipe:1	/media/holiday clip_converted_%04d.tiff
window odd paths	Image Sequence	TIFF LZW Compressed	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	tiff	-compression_algo	lzw	-progress	pipe:1	media/Holiday_%0_%04d.tiff
command line	Image Sequence	PNG Sequence	ffmpeg	-i	/media/holiday clip.mov	-c:v	png	/media/holiday clip_converted_%04d.png
command line clip	Image Sequence	PNG Sequence	ffmpeg	-ss	00:00:02	-to	00:00:05	-i	/media/holiday clip.mov	-c:v	png	file:-out/part
window	Image Sequence	PNG Sequence	ffmpeg	-y	-i	/media/holiday clip.mov	-c:v	png	-progress	pipe:1	/media/holiday clip_converted_%04d.png
window odd paths	Image Sequence	PNG Sequence	ffmpeg	-y	-i	./media//-holiday.MOV	-c:v	png	-progress	pipe:1	media/Holiday_%0_%04d.png
)";

}  // namespace ostrimo
