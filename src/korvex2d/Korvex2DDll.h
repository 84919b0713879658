/* Commands of libKorvex2DDll.so. Each command takes a packed parameter block
   (32-bit little-endian words, bytes where noted, inline NUL-terminated strings),
   a word that is not read, and an output block. */
#ifndef KORVEX2DDLL_H
#define KORVEX2DDLL_H

/* Exports these symbols from the shared library even when the build hides symbols by default. */
#define KORVEX2D_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Every command has this C-linkage signature, so a caller can invoke any command through one
   function type. */
#define KORVEX2D_COMMAND(name) KORVEX2D_API int name(const void* in, int unused, void* out)

/* Takes no parameter block, unlike the commands. */
KORVEX2D_API int loadDLL(void);
KORVEX2D_COMMAND(GetVersionKV);

/* Display and buffers */
KORVEX2D_COMMAND(GraphicsKV);
KORVEX2D_COMMAND(EndGraphicsKV);
KORVEX2D_COMMAND(FlipKV);
KORVEX2D_COMMAND(FrontBufferKV);
KORVEX2D_COMMAND(BackBufferKV);
KORVEX2D_COMMAND(GraphicsBufferKV);
KORVEX2D_COMMAND(SetBufferKV);
KORVEX2D_COMMAND(ClsKV);
KORVEX2D_COMMAND(ClsColorKV);

/* Images */
KORVEX2D_COMMAND(LoadFreeImageKV);
KORVEX2D_COMMAND(LoadImageKV);
KORVEX2D_COMMAND(CreateImageKV);
KORVEX2D_COMMAND(CopyImageKV);
KORVEX2D_COMMAND(CopyRectKV);
KORVEX2D_COMMAND(FreeImageKV);
KORVEX2D_COMMAND(FreeAllImagesKV);
KORVEX2D_COMMAND(MaskImageKV);
KORVEX2D_COMMAND(AutoMaskImageKV);
KORVEX2D_COMMAND(AutoMaskImagePixelKV);
KORVEX2D_COMMAND(HandleImageKV);
KORVEX2D_COMMAND(MidHandleKV);
KORVEX2D_COMMAND(AutoMidHandleKV);
KORVEX2D_COMMAND(ImageWidthKV);
KORVEX2D_COMMAND(ImageHeightKV);
KORVEX2D_COMMAND(ImageXHandleKV);
KORVEX2D_COMMAND(ImageYHandleKV);
KORVEX2D_COMMAND(MakeAnimatedKV);
KORVEX2D_COMMAND(DrawImageKV);
KORVEX2D_COMMAND(DrawBlockKV);
KORVEX2D_COMMAND(DrawImageRectKV);
/* Answers the quarter turns applied, or 0, -1 or -2 on refusal or failure. */
KORVEX2D_COMMAND(RotateImageKV);
/* Answers 1 on success; 0, -1, -3, -4 or a blitter code otherwise. */
KORVEX2D_COMMAND(ResizeImageKV);
/* Answers 1 on success; 0, an out-of-memory code or a blitter code otherwise. */
KORVEX2D_COMMAND(FlipImageKV);
/* Answers 1 when the frame rectangles meet, 0 when they do not, or -1 or -2 when a handle is
   unknown. */
KORVEX2D_COMMAND(ImagesOverlapKV);
/* Like ImagesOverlapKV, but also answers 0 when only mask-coloured pixels meet, and -3 or -4 when
   a surface is missing. */
KORVEX2D_COMMAND(ImagesCollideKV);
KORVEX2D_COMMAND(GetValueKV);

/* Direct calls for the most frequent draws */
KORVEX2D_API int DrawImageUL(int image, int x, int y, int frame);
/* Unlike the commands, these direct calls take their arguments as plain integers instead of a
   packed block. */
KORVEX2D_API int DrawBlockUL(int image, int x, int y, int frame);

/* Drawing on the current buffer */
KORVEX2D_COMMAND(LineKV);
KORVEX2D_COMMAND(RectKV);
KORVEX2D_COMMAND(OvalKV);
KORVEX2D_COMMAND(PlotKV);
KORVEX2D_COMMAND(TextKV);
KORVEX2D_COMMAND(SetFontKV);
KORVEX2D_COMMAND(SetFontColorKV);
KORVEX2D_COMMAND(SetPenKV);
KORVEX2D_COMMAND(SetBrushKV);

/* Pixels, palette, saving */
KORVEX2D_COMMAND(ReadPixelKV);
KORVEX2D_COMMAND(ReadPixelFastKV);
KORVEX2D_COMMAND(WritePixelKV);
KORVEX2D_COMMAND(WritePixelFastKV);
KORVEX2D_COMMAND(ColorMatchKV);
KORVEX2D_COMMAND(Get16BitFormatKV);
KORVEX2D_COMMAND(ReadPaletteKV);
KORVEX2D_COMMAND(WritePaletteKV);
KORVEX2D_COMMAND(SetPaletteKV);
KORVEX2D_COMMAND(SaveBufferKV);
KORVEX2D_COMMAND(MessageBoxKV);

/* Mouse, pointer, window */
KORVEX2D_COMMAND(UpdateMouseKV);
KORVEX2D_COMMAND(MouseHitKV);
KORVEX2D_COMMAND(MoveMouseKV);
KORVEX2D_COMMAND(UpdateWindowsMouseKV);
KORVEX2D_COMMAND(GetMouseSpeedKV);
KORVEX2D_COMMAND(SetMouseSpeedKV);
KORVEX2D_COMMAND(UnlockKorvexMouseKV);
KORVEX2D_COMMAND(ShowPointerKV);
KORVEX2D_COMMAND(HidePointerKV);
KORVEX2D_COMMAND(WindowStatusKV);

/* Memory */
KORVEX2D_COMMAND(AvailSysMemKV);
KORVEX2D_COMMAND(TotalSysMemKV);
KORVEX2D_COMMAND(AvailVidMemKV);
KORVEX2D_COMMAND(TotalVidMemKV);

/* 3D images */
KORVEX2D_COMMAND(Load3DImageKV);
KORVEX2D_COMMAND(CreateAlphaImageKV);
KORVEX2D_COMMAND(Draw3DImageKV);
KORVEX2D_COMMAND(Draw3DQuadKV);
KORVEX2D_COMMAND(AlphaVertexKV);
KORVEX2D_COMMAND(Tint3DImageKV);
KORVEX2D_COMMAND(Filter3DImageKV);
KORVEX2D_COMMAND(Cull3DImagesKV);
/* The 3D draws also have direct forms, with alpha, scale, angle and mirror passed as separate
   integers. */
KORVEX2D_API int Draw3DImageUL(int image, int x, int y, int alpha, int scaleX, int scaleY, int angle, int mirror);
KORVEX2D_API int Draw3DQuadUL(int image, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int alpha);

#ifdef __cplusplus
}
#endif

#endif
