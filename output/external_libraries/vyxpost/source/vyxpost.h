/*
 * vyxpost: writer of post-processing results files.
 *
 * A flat function interface over module-level state. The functions form the records of meshes,
 * Gauss-point declarations, range tables and results, and hand them to a writer object that stores
 * them in one of three file flavours: plain text, gzip-compressed text or gzip-compressed binary.
 *
 * Every function returns 0 on success and non-zero on failure; none throws. The functions check the
 * order in which they are called (one state level for meshes, one for results): a call out of order
 * prints a message on standard output and stops the program, in every build type.
 *
 * The module state is process-wide and not reentrant.
 */
#ifndef VYXPOST_H
#define VYXPOST_H

#include <cstddef>

/* File flavour of a results or mesh file. */
typedef enum {
  Vyx_PostAscii = 0,       /* plain text */
  Vyx_PostAsciiZipped = 1, /* gzip-compressed text */
  Vyx_PostBinary = 2       /* gzip-compressed binary */
} Vyx_PostMode;

/* Element types of a mesh. */
typedef enum {
  Vyx_NoElement = 0,
  Vyx_Point,
  Vyx_Linear,
  Vyx_Triangle,
  Vyx_Quadrilateral,
  Vyx_Tetrahedra,
  Vyx_Hexahedra,
  Vyx_Prism,
  Vyx_Pyramid,
  Vyx_Sphere,
  Vyx_Circle
} Vyx_ElementType;

/* Mesh dimension, written as a decimal number. */
typedef enum {
  Vyx_2D = 2,
  Vyx_3D = 3
} Vyx_Dimension;

/* Types of results. */
typedef enum {
  Vyx_Scalar = 0,
  Vyx_Vector,
  Vyx_Matrix,
  Vyx_PlainDeformationMatrix,
  Vyx_MainMatrix,
  Vyx_LocalAxes
} Vyx_ResultType;

/* Where the values of a result are located. */
typedef enum {
  Vyx_OnNodes = 0,
  Vyx_OnGaussPoints
} Vyx_ResultLocation;

/* ---- files ---- */
int Vyx_OpenPostResultFile(const char* name, Vyx_PostMode mode);
/* The results file on a file open for writing, whose descriptor the library takes: it is closed
   with the results file, or at once when that cannot be opened on it. */
int Vyx_OpenPostResultDescriptor(int descriptor, Vyx_PostMode mode);
int Vyx_ClosePostResultFile();
int Vyx_OpenPostMeshFile(const char* name, Vyx_PostMode Mode);
int Vyx_ClosePostMeshFile();
int Vyx_FlushPostFile();

/* ---- meshes ---- */
int Vyx_BeginMesh(const char* name, Vyx_Dimension dim, Vyx_ElementType EType, int NNode);
int Vyx_BeginMeshColor(const char* name, Vyx_Dimension dim, Vyx_ElementType EType, int NNode,
                       double red, double green, double blue);
int Vyx_EndMesh();
int Vyx_BeginMeshGroup(const char* name);
int Vyx_EndMeshGroup();
int Vyx_BeginCoordinates();
int Vyx_WriteCoordinates(int id, double x, double y, double z);
int Vyx_WriteCoordinates2D(int id, double x, double y);
int Vyx_EndCoordinates();
int Vyx_BeginElements();
int Vyx_WriteElement(int id, int nodes[]);
int Vyx_WriteElementMat(int id, int nodes[]);
int Vyx_WriteSphere(int id, int node, double radius);
int Vyx_WriteSphereMat(int id, int node, double radius, int material);
int Vyx_WriteCircle(int id, int node, double radius, double normal_x, double normal_y, double normal_z);
int Vyx_WriteCircleMat(int id, int node, double radius, double normal_x, double normal_y, double normal_z,
                       int material);
int Vyx_EndElements();

/* ---- Gauss points ---- */
int Vyx_BeginGaussPoint(const char* name, Vyx_ElementType EType, const char* mesh_name, int GP_number,
                        int nodes_included, int internal_coord);
int Vyx_EndGaussPoint();
int Vyx_WriteGaussPoint2D(double x, double y);
int Vyx_WriteGaussPoint3D(double x, double y, double z);

/* ---- range tables ---- */
int Vyx_BeginRangeTable(const char* name);
int Vyx_WriteMinRange(double max, const char* name);
int Vyx_WriteRange(double min, double max, const char* name);
int Vyx_WriteMaxRange(double min, const char* name);
int Vyx_EndRangeTable();

/* ---- results ---- */
int Vyx_BeginResult(const char* Result, const char* Analysis, double step, Vyx_ResultType Type,
                    Vyx_ResultLocation Where, const char* GaussPointsName, const char* RangeTable,
                    int compc, const char* const* compv);
int Vyx_BeginResultHeader(const char* Result, const char* Analysis, double step, Vyx_ResultType Type,
                          Vyx_ResultLocation Where, const char* GaussPointsName);
int Vyx_ResultRange(const char* RangeTable);
int Vyx_ResultComponents(int compc, const char* const* compv);
int Vyx_ResultUnit(const char* UnitName);
int Vyx_BeginResultGroup(const char* Analysis, double step, Vyx_ResultLocation Where,
                         const char* GaussPointsName);
int Vyx_ResultDescription(const char* Result, Vyx_ResultType Type);
int Vyx_ResultDescriptionDim(const char* Result, Vyx_ResultType Type, size_t dim);
int Vyx_ResultValues();
int Vyx_EndResult();
int Vyx_BeginOnMeshGroup(const char* name);
int Vyx_EndOnMeshGroup();

/* ---- value writers (inside a result's value block) ---- */
int Vyx_WriteScalar(int id, double v);
int Vyx_Write2DVector(int id, double x, double y);
int Vyx_WriteVector(int id, double x, double y, double z);
int Vyx_WriteVectorModule(int id, double x, double y, double z, double mod);
int Vyx_Write2DMatrix(int id, double Sxx, double Syy, double Sxy);
int Vyx_Write3DMatrix(int id, double Sxx, double Syy, double Szz, double Sxy, double Syz, double Sxz);
int Vyx_WritePlainDefMatrix(int id, double Sxx, double Syy, double Sxy, double Szz);
int Vyx_WriteMainMatrix(int id,
                        double Si, double Sii, double Siii,
                        double Vix, double Viy, double Viz,
                        double Viix, double Viiy, double Viiz,
                        double Viiix, double Viiiy, double Viiiz);
int Vyx_WriteLocalAxes(int id, double euler_1, double euler_2, double euler_3);

#endif /* VYXPOST_H */
