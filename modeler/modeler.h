#ifndef TIRVO_MODELER_MODELER_H
#define TIRVO_MODELER_MODELER_H

// The Modeler completes, assembles, solves and post-processes the model.
//
// It shares the Model with the driver and owns everything that exists only for the solution: the
// degree-of-freedom set, the system matrix and vectors, the solver and the bookkeeping maps of
// high-order nodes, boundary normals, singularity layers, material contact, periodic pairing, port
// projections and field integrals.
//
// Conventions used throughout:
// - node-keyed maps use the node's 1-based id; per-node vectors use the 0-based index id - 1;
// - element node lists are in the canonical order (corners, edge nodes, face nodes, interior);
// - element vectors and matrices are component-major: all x entries, then all y, then all z.
//
// The code is split by concern; each group of declarations below names its files, and the state that
// serves one concern alone lives in the concern's header. Settings, build start, numbering:
// modeler_options.cpp. High-order nodes: modeler_nodes.cpp, modeler_order_change.cpp (modeler_nodes.h).
// Element generation and assembly: modeler_generation.cpp, modeler_assembly.cpp. Walls: modeler_walls.cpp,
// modeler_wall_frames.cpp, modeler_wall_edges.cpp (modeler_walls.h); frames in use and component modes:
// modeler_frames.cpp. Ports: modeler_ports.cpp, modeler_port_checks.cpp, modeler_port_planes.cpp,
// modeler_port_data.cpp (modeler_ports.h). Nodal results: modeler_fields.cpp. Solve: modeler_solution.cpp;
// its record and the checks of what reads its solution: modeler_solution_record.cpp
// (modeler_solution_record.h). Material contact: modeler_contact.cpp, modeler_contact_transforms.cpp
// (modeler_contact.h). Periodic boundaries: modeler_periodic.cpp, modeler_periodic_kind.cpp,
// modeler_periodic_partners.cpp, modeler_periodic_search.cpp, periodic_master_index.cpp,
// modeler_periodic_cover.cpp, modeler_periodic_transforms.cpp (modeler_periodic.h, periodic_support.h,
// periodic_master_index.h). Singularity layers and unused-node removal:
// modeler_singularity.cpp. Field integrals: modeler_integrals.cpp (modeler_integrals.h) and
// modeler_geometry.cpp (integration geometry, the model's size: modeler_geometry.h). H, J, Joule
// heating: modeler_derived_fields.cpp (modeler_derived_fields.h). Result-mesh cutting:
// modeler_ho_mesh.cpp. Statement places, elements and faces given twice, tetrahedron shapes:
// modeler_statements.cpp (modeler_statements.h); faces of the mesh: modeler_mesh_faces.cpp
// (modeler_mesh_faces.h). Split interfaces: modeler_split_nodes.cpp (modeler_split_nodes.h). Scratch
// of generation and assembly: modeler_assembly.h. Records shared by the concerns: modeler_records.h.

#include <array>
#include <complex>
#include <ctime>
#include <iosfwd>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/oxlume.h"
#include "modeler/modeler_assembly.h"
#include "modeler/modeler_contact.h"
#include "modeler/modeler_derived_fields.h"
#include "modeler/modeler_geometry.h"
#include "modeler/modeler_integrals.h"
#include "modeler/modeler_mesh_faces.h"
#include "modeler/modeler_nodes.h"
#include "modeler/modeler_periodic.h"
#include "modeler/modeler_ports.h"
#include "modeler/modeler_records.h"
#include "modeler/modeler_singularity.h"
#include "modeler/modeler_solution.h"
#include "modeler/modeler_solution_record.h"
#include "modeler/modeler_split_nodes.h"
#include "modeler/modeler_statements.h"
#include "modeler/modeler_walls.h"

namespace Oxlume
{

struct PortData;

// The state that serves one concern alone is kept in a record of its own, in the header next to
// the concern's files; the Modeler derives from these records, so their members are its own.
class Modeler : public ModelerRecords::BuildStatements,
                public ModelerRecords::HighOrderNodes,
                public ModelerRecords::WallRecords,
                public ModelerRecords::ContactState,
                public ModelerRecords::PeriodicPairing,
                public ModelerRecords::PortFaces,
                public ModelerRecords::FieldIntegrals,
                public ModelerRecords::SplitInterfaces,
                public ModelerRecords::SolverState,
                public ModelerRecords::SingularityLayers,
                public ModelerRecords::SolveRecords,
                public ModelerRecords::DerivedFieldSums,
                public ModelerRecords::ModelGeometry,
                public ModelerRecords::MeshFaces,
                public ModelerRecords::AssemblyScratch
{
public:
    // The records of what statements gave (modeler_records.h and the headers of the concerns).
    typedef ModelerRecords::ContactPairData ContactPairData;
    typedef ModelerRecords::StatementPlace StatementPlace;
    typedef ModelerRecords::ElementKey ElementKey;
    typedef ModelerRecords::ElementKeyHash ElementKeyHash;
    typedef ModelerRecords::ElementRegister ElementRegister;
    typedef ModelerRecords::PortFaceRecord PortFaceRecord;
    typedef ModelerRecords::SolutionRecord SolutionRecord;
    typedef ModelerRecords::WallFaceMap WallFaceMap;
    typedef ModelerRecords::SumsOrigin SumsOrigin;

    // Kinds of elements and faces that may be given only once per build over the same corners.
    enum ElementKind
    {
        VolumeKind,
        SourceKind,
        FarFieldKind,
        RobinKind,
        RWPortKind,
        CoaxPortKind,
        RWProjectionKind,
        CoaxProjectionKind,
        VolumeIntegralKind,
        SurfaceIntegralKind,
        PECKind,
        SPECKind,
        PMCKind,
        TEPMCKind
    };
    // The wall kinds in the order of the per-kind records (wallFaceCorners, wallFacesAtNodes): their
    // statements' keywords and element kinds.
    static constexpr char const* WallKeywords[4] = {"PEC", "SPEC", "PMC", "TEPMC"};
    static constexpr ElementKind WallElementKinds[4] = {PECKind, SPECKind, PMCKind, TEPMCKind};

    typedef ModelerRecords::FaceNormalMap FaceNormalMap;
    typedef ModelerRecords::EntryMap EntryMap;
    typedef ModelerRecords::IntegralMap IntegralMap;

    explicit Modeler(boost::shared_ptr<Model> model);
    virtual ~Modeler();

    Modeler(Modeler const&) = delete;
    Modeler& operator=(Modeler const&) = delete;

    // ---------------------------------------------------------------- settings (modeler_options.cpp)
    void SetProblemType(String const& word);
    void SetFrequency(double w);
    // Sets the frequency and keeps `source`, the statement that set it ("\"ProblemFrequency\" at
    // line 3 of case.dat"), for the messages that name the frequency.
    void SetFrequency(double w, std::string const& source);
    // Whether two angular frequencies are one frequency: equal within a relative 1e-9. A sweep
    // reaches its frequencies by repeated additions, which leave them some units of the last place
    // away from the same frequencies written out.
    static bool SameFrequency(double a, double b);
    // Two angular frequencies in Hz, each with as many digits as it takes to tell them apart.
    static void FrequenciesInHz(double a, double b, std::string& aText, std::string& bText);
    int ElementOrder();
    // The slot (0, 1, 2) of the component Ex, Ey or Ez of a node; -1 for any other variable.
    static int ComponentSlot(Variable<double> const& variable);
    void FreeCDof(unsigned nodeId, Variable<double> const& variable);
    void FixCDof(unsigned nodeId, Variable<double> const& variable, std::vector<double> const& values);
    void FixDof(unsigned nodeId, Variable<double> const& variable, double const& value);

    // Stores a constant material value under a property id, creating the property set if needed.
    template <class T>
    void SetProperties(unsigned propertyId, Variable<T> const& variable, T const& value)
    {
        if (!model->GetProperties(propertyId))
        {
            boost::shared_ptr<Properties> created(new Properties(*model));
            model->AddProperties(propertyId, created);
        }
        boost::shared_ptr<PropertyFunction<T> > function(new ConstantProperty<T>(value));
        model->GetProperties(propertyId)->SetFunction(variable, function);
    }

    // Build start: contact, normals and periodic set-up, component modes, numbering.
    void IniBuilding();
    void SetDofSet();

    // ------------------------------------------------ high-order nodes (modeler_nodes.cpp)
    void CreateHONodes(int* ids);
    void CreateHONodes_OnEdges(int* ids);
    void CreateHONodes_OnFaces(int* ids);
    void CreateHONodes_OnVolum(int* ids);
    void CreateHONodes_OnEdge_2nd(int lo, int hi);
    void CreateHONodes_OnEdge_3th(int lo, int hi);
    void CreateHONodes_OnEdge_4th(int lo, int hi);
    void CreateHONodes_OnFace_3th(int lo, int mid, int hi);
    void CreateHONodes_OnFace_4th(int lo, int mid, int hi);
    void CreateHONodes_OnVolum_4th(int* ids);
    // Both record the tetrahedron with its property id for the material contact (contactTetrahedra).
    void GenerateVEQElement(std::vector<int>& ids);
    // `keyword` names the statement that gave the tetrahedron in messages.
    void ContactProperties(int* ids, unsigned propertyId, char const* keyword = "VE");
    // Refuses a middle node of the edge a-b away from the one it has (warns once of one at its place);
    // whether the edge has its entry already.
    bool CheckCurvedEdgeNode(int a, int b, int middle);
    // Refuses a middle node of the edge a-b that belongs elsewhere: a corner of a tetrahedron (the
    // `corners` of its own line among them), the middle node of another edge, or farther from the
    // edge's midpoint than half the edge's length.
    void CheckCurvedMiddleNode(int a, int b, int middle, int const* corners);
    // Refuses a curved tetrahedron that folds over itself: its Jacobian vanishes or changes sign in
    // it. `nodes`: the ten node ids as the element takes them (corners, then the middle nodes of the
    // edges 0-1, 1-2, 2-0, 0-3, 1-3, 2-3).
    void CheckCurvedTetrahedronFold(int const* nodes);

    void PushHONodesOnVolume(int* ids, std::vector<int>& list);
    void PushHONodesOnSurface(int* ids, std::vector<int>& list);
    void PushHONodesOnSurface(std::vector<int>& ids, std::vector<int>& list);
    void HONodesOnEdge(int a, int b, std::vector<int>& list);
    void HONodesOnFace(int a, int b, int c, std::vector<int>& list);
    void HONodesOnVolum(int* ids, std::vector<int>& list);
    void ReorderHONodesOnFace_4th(int code, std::vector<unsigned> const& entry, std::vector<int>& list);
    // At the start of "CreateHONodes": high-order nodes made for another order (2 to 4) are released
    // with everything kept of them, so that the stage makes those of this order with the ids of a run
    // at it; at "CreateQHONodes" (curved) all made nodes are, for the mesher's. Refused, naming the
    // stage, where that can't be done soundly (modeler_order_change.cpp).
    void ReplaceHighOrderNodesOfAnotherOrder(bool forCurvedElements = false);

    // ------------------------------------------------ element generation (modeler_generation.cpp)
    void GenerateVolumeElement(int* ids, unsigned propertyId);
    void GenerateSourceElement(int* ids, unsigned propertyId);
    void GenerateGenericRobinElement(int* ids, unsigned propertyId);
    void GenerateFarFieldElement(int* ids);
    void GenerateRWPortTE10Element(int* ids, unsigned propertyId);
    void GenerateCoaxPortTEMElement(int* ids, unsigned propertyId);

    // Direct assembly of a transformed element system into the global one (modeler_assembly.cpp).
    void AssembleMatrix(Vector<int> const& equationIds, Matrix<std::complex<double> > const& k);
    void AssembleRightHandSide(Vector<int> const& equationIds, Vector<std::complex<double> > const& f);

    // Periodic and contact transforms of the generation chains; they do nothing while the pairing
    // maps are empty.
    void PBC_FrontBack_TKT(std::vector<int>& nodeIds, Vector<int>& equationIds, Matrix<std::complex<double> >& k);
    void PBC_RightLeft_TKT(std::vector<int>& nodeIds, Vector<int>& equationIds, Matrix<std::complex<double> >& k);
    void PBC_FrontBack_TR(std::vector<int>& nodeIds, Vector<int>& equationIds, Vector<std::complex<double> >& f);
    void PBC_RightLeft_TR(std::vector<int>& nodeIds, Vector<int>& equationIds, Vector<std::complex<double> >& f);
    void ContactHO_TKT(std::vector<int>& nodeIds, Vector<int>& equationIds, Matrix<std::complex<double> >& k);
    void ContactHO_TR(std::vector<int>& nodeIds, Vector<int>& equationIds, Vector<std::complex<double> >& f);

    // ------------------------------------------------ frames in use (modeler_frames.cpp)
    void TangencialCoordinates(std::vector<double>& n, std::vector<double>& t1, std::vector<double>& t2);
    void Ortogonalization(Vector<double>& a, Vector<double>& b, Vector<double>& c);
    void HO_TR(std::vector<int>& nodeIds, Vector<std::complex<double> >& f);
    void HO_TKT(std::vector<int>& nodeIds, Matrix<std::complex<double> >& k);
    double DistanceToAxis(unsigned nodeId);
    // The model's size: the largest extent of the bounding box of the nodes its tetrahedra use (the
    // corners of those read so far and the middle nodes of curved ones; the high-order nodes made on
    // straight ones lie inside that box), so that a node no element uses changes nothing; before any
    // tetrahedron is read, the box of every node read (0 without nodes). Measured again whenever the
    // number of nodes, corners or middle nodes has changed (modeler_geometry.cpp).
    double ModelSize();
    void AxisymmetricCoordinates(unsigned nodeId, std::vector<double>& ePhi, std::vector<double>& eRho,
                                 std::vector<double>& eY);
    void Axisym_TR(std::vector<int>& nodeIds, Vector<std::complex<double> >& f);
    void Axisym_TKT(std::vector<int>& nodeIds, Matrix<std::complex<double> >& k);

    // ------------------------------------------------ wall faces (modeler_walls.cpp)
    void GeneratePECElement(std::vector<int>& ids);
    void GenerateQPECElement(std::vector<int>& ids);
    void GenerateSPECElement(std::vector<int>& ids);
    void GeneratePMCElement(std::vector<int>& ids);
    void GenerateTEPMCElement(std::vector<int>& ids);
    void SurfDerivativesInNodes_2ndQ(Matrix<double>& dxi, Matrix<double>& deta);

    // Refuses walls whose faces are not oriented consistently: two distinct faces of one kind that
    // alone share an edge must run along it in opposite directions. Checks the faces of every kind
    // that has faces new to the run together with the kind's faces in force; a kind without new
    // faces is not checked again.
    void CheckWallOrientation();
    // Build start, after a change of element order or of "QE"/"LE": the face normals of the walls in
    // force are computed again for the nodes and the geometry of the new order, and the nodes whose
    // normals changed get their frames again.
    void ReachWallNodesOfTheOrder();
    // ------------------------------------------------ wall frames (modeler_wall_frames.cpp)
    // Build start: rebuilds the frames of the nodes that got a wall face since the last build start
    // (and of the contact records that hold them) from all the faces in force at them; every other
    // frame stays as it is.
    void SetNormals();
    // Sets the frames of the nodes from the given face normal lists, which hold only those nodes: their
    // frames are dropped and made again as the normals set-up makes them (`contact`: with the steps of
    // material contact); the lists are consumed, those in force kept.
    void SetFramesFrom(std::set<unsigned> const& nodes, FaceNormalMap (&lists)[4], bool contact);
    // Build start, after the frames and the periodic ties: a node on the axis of a periodic rotation
    // gets its frame's normal along the axis (the whole model's faces there are this sector's turned
    // about it, their parts across the axis cancelling) and its components across the axis fixed.
    void FixOnRotationAxis();
    void SettingPECNormals();
    void SettingSPECNormals();
    void SettingPMCNormals();
    void SettingTEPMCNormals();
    // Reduced-component modes and back-transforms (modeler_frames.cpp).
    void SetAllcEzToCero();
    void SetAllcExyToCero();
    void SetAllcEyzToCero();
    // Refuses a solve whose build start fixed, as on the axis, the azimuthal field of a node that the
    // tetrahedra read since put off it (modeler_frames.cpp).
    void CheckAxisOfBuildStart();

    void UpdateAxisToCartesian();
    void UpdateCoordEPEC();

    // ------------------------------------------------ solution (modeler_solution.cpp)
    void GenerateLinearSolver(String preconditioner, String method, int maxIterations, int printInterval,
                              double tolerance);
    void SolveLinearSystem();
    void SolveProblem();
    template <class T>
    void SaveSystemSolution(Variable<T> const& variable);
    void FinishFirstStep();
    void FinishStep();

    // ------------------------------------------------ ports (modeler_ports.cpp)
    void GenerateProjectionRWPortTE10(int* ids, unsigned propertyId);
    void GenerateProjectionCoaxPortTEM(int* ids, unsigned propertyId);
    // Fills the scattering parameters from the projections; refuses values that are not finite, and
    // projection faces off the plane of their port (CheckPortPlane).
    void CalculateSijParameters();
    void PrintProjection();

    // ------------------------------------------------ nodal results (modeler_fields.cpp)
    void CalculateNodalE3D(int key);

    // ------------------------------------------------ field integrals (modeler_integrals.cpp)
    void GenerateVolIntElement(int* ids, unsigned propertyId);
    void GenerateSurfIntElement(int* ids, unsigned propertyId);
    // Refuses field integrals that are not finite numbers before they are reported (modeler_integrals.cpp).
    void RefuseNonFiniteIntegrals() const;

    // ------------------------------------------------ derived fields (modeler_derived_fields.cpp)
    void IniHDerivation();
    void CalculateHElement(int* ids, unsigned propertyId);
    // The "CalculateH" stage has read every tetrahedron of its script: its sums are complete.
    void EndHDerivation();
    // Refuses a reader of H (`operation`, reading the real part, the imaginary part or both) while
    // REAL_H or IMAG_H it reads hold the stage's sums over the tetrahedra at each node, not yet
    // averaged, or sums of a stage still reading its tetrahedra; `reading` ends the advice ("before
    // the integrals"). A model where no H computation ran is left to the check of each node's values.
    void CheckHAveraged(std::string const& operation, bool real, bool imag, char const* reading) const;
    void IniJCalculation();
    void CalculateJVEElement(int* ids, unsigned propertyId);
    void CalculateJJEElement(int* ids, unsigned propertyId);
    // Adds the source tetrahedron's `volume` to each of its nodes (`nodeIds`) once in a "CalculateJ" stage.
    void CountCurrentVolume(int* ids, std::vector<int> const& nodeIds, double volume);
    void EndJCalculation();
    void IniJouleHeating();
    void CalculateJouleHElement(int* ids, unsigned propertyId);
    // Writes the heating of the stage at the nodes of its lossy tetrahedra.
    void EndJouleHeating();

    // ------------------------------------------------ material contact (modeler_contact.cpp; UpdateContactCoord,
    // ContactPermittivity, ContactTransform and ContactHO_... in modeler_contact_transforms.cpp)
    void GenerateContactPairs(std::vector<int>& ids);
    void GenerateCorrectCTCNormals(std::vector<int>& ids);
    void SetContactDiscontinuity();
    void AddContactPECNormals();
    void ForcePECNormalsInContact();
    void OrtogonalizeContactNormals();
    void UpdateContactCoord();
    void GenerateCorrectCTCQNormals(std::vector<int>& ids);
    void CalculateContactNormals(std::vector<int>& faceNodes);
    void CalculateContactQNormals(std::vector<int>& faceNodes);
    void SetAvgNormalsInContact();
    void DelTempContactVectors();
    // Complex permittivity of a material at the current frequency.
    std::complex<double> ContactPermittivity(unsigned propertyId, char const* operation);
    // T = I + (kappa - 1) n n^T of a contact record, kappa = e(partner) / e(own).
    void ContactTransform(ContactPairData const& record, std::complex<double> (&t)[3][3]);

    // ------------------------------------------------ periodic boundaries
    // modeler_periodic.cpp: Set_..._PBC (build start) and UpdateCoordEPBC (back-transform);
    // modeler_periodic_search.cpp: PBC_RotateY to PBC_RL_SetPointInEdge (partner
    // search, driven by modeler_periodic_partners.cpp); modeler_periodic_transforms.cpp:
    // PBC_IdVectorReDef to PortPeriodicContactTransforms.
    void GeneratePBCElement(int* ids, unsigned propertyId);
    // Refuses a solve while a periodic face read after the build start waits for the next one.
    void CheckNoPeriodicFacesWaiting() const;
    void SetPBC();
    void UpdateCoordEPBC();
    // Keeps in the solve's record the copies of each point that its periodic ties made, and the nodes
    // of its rotational pair on the axis, for the averages of its nodal H.
    void RecordSolvedTies();
    void Set_FrontBack_PBC();
    void Set_RightLeft_PBC();
    // modeler_periodic_frames.cpp: the wall frame of a point of the seam from the wall faces of both
    // sides, at every build start.
    void MergeSeamFrames();
    double PBC_RotateY(boost::shared_ptr<Node> node);
    void PBC_InvRot(unsigned nodeId, double& s1, double& s2);
    // The coordinate a left node is matched by: y, or under rotation its distance from the z axis
    // along the left side's half-plane.
    double PBC_LeftCoordinate(Node const& node);
    // The tolerance of the search lattice, in fractions of a face: the periodic tolerance, made
    // smaller where the faces are so large that a fraction of them is a longer length (a tenth of
    // that for the `refinement`'s last step).
    double PeriodicLatticeTolerance(bool refinement = false);
    int PBC_FB_SearchNearestNode(boost::shared_ptr<Node> node, std::vector<std::vector<unsigned> >& faces);
    int PBC_RL_SearchNearestNode(boost::shared_ptr<Node> node, std::vector<std::vector<unsigned> >& faces);
    bool FrontNodeIsBackNode(boost::shared_ptr<Node> node, unsigned candidateId);
    bool RightNodeIsLeftNode(boost::shared_ptr<Node> node, unsigned candidateId);
    void FillElemSetNearNode(unsigned nodeId, std::vector<std::vector<unsigned> >& faces,
                             std::vector<std::vector<unsigned> >& set);
    void nCoordToXY(double xi, double eta, double& x, double& y, std::vector<boost::shared_ptr<Node> >& nodes);
    void nCoordToZY(double xi, double eta, double& z, double& y, std::vector<boost::shared_ptr<Node> >& nodes);
    double PBC_FB_MinDistPointInEle(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double xiMin,
                                    double xiMax, double etaMin, double etaMax, double step,
                                    std::vector<double>& local);
    double PBC_RL_MinDistPointInEle(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double xiMin,
                                    double xiMax, double etaMin, double etaMax, double step,
                                    std::vector<double>& local);
    void PBC_FB_NearestPointInElementSet(boost::shared_ptr<Node> node, std::vector<std::vector<unsigned> >& set,
                                         std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                                         std::vector<double>& local);
    void PBC_RL_NearestPointInElementSet(boost::shared_ptr<Node> node, std::vector<std::vector<unsigned> >& set,
                                         std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                                         std::vector<double>& local);
    bool NearPointIsInExtEdge(unsigned& centre, std::vector<unsigned>& face, std::vector<double>& local);
    void PBC_FB_SearchMinPointInElementToTol(boost::shared_ptr<Node> node, double step, std::vector<unsigned>& face,
                                             std::vector<double>& local);
    void PBC_RL_SearchMinPointInElementToTol(boost::shared_ptr<Node> node, double step, std::vector<unsigned>& face,
                                             std::vector<double>& local);
    void PBC_FB_SearchMinPointInEdges(boost::shared_ptr<Node> node, double step,
                                      std::vector<std::vector<unsigned> >& set,
                                      std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                                      std::vector<double>& local);
    void PBC_RL_SearchMinPointInEdges(boost::shared_ptr<Node> node, double step,
                                      std::vector<std::vector<unsigned> >& set,
                                      std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                                      std::vector<double>& local);
    void PBC_FB_SetPointInElement(boost::shared_ptr<Node> node, std::vector<unsigned>& face,
                                  std::vector<double>& local);
    void PBC_RL_SetPointInElement(boost::shared_ptr<Node> node, std::vector<unsigned>& face,
                                  std::vector<double>& local);
    void PBC_FB_SetPointInEdge(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double a, double b);
    void PBC_RL_SetPointInEdge(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double a, double b);

    void PBC_IdVectorReDef(int position, std::vector<boost::shared_ptr<Node> >& partners, std::vector<int>& nodeIds,
                           Vector<int>& equationIds);
    void PBC_ResVectorReDef(int position, int oldSize, int newSize, std::vector<double>& weights,
                            Vector<std::complex<double> >& f);
    void PBC_ResVectorReDef_Rot(int position, int oldSize, int newSize, std::vector<double>& weights, int nodeId,
                                Vector<std::complex<double> >& f);
    void PBC_StiffMatrixReDef(int position, int oldSize, int newSize, std::vector<double>& weights,
                              Matrix<std::complex<double> >& k);
    void PBC_StiffMatrixReDef_Rot(int position, int oldSize, int newSize, std::vector<double>& weights, int nodeId,
                                  Matrix<std::complex<double> >& k);
    void PBC_FB_NodeToNode_cID(int nodeId, int position, std::vector<int>& nodeIds, Vector<int>& equationIds);
    void PBC_RL_NodeToNode_TR(int nodeId, int position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                              Vector<std::complex<double> >& f);
    void PBC_RL_NodeToNode_TKT(int nodeId, int position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                               Matrix<std::complex<double> >& k);
    void PBC_FB_NodeToEdge_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                              Vector<std::complex<double> >& f);
    void PBC_FB_NodeToEdge_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                               Matrix<std::complex<double> >& k);
    void PBC_FB_NodeToElement_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                 Vector<std::complex<double> >& f);
    void PBC_FB_NodeToElement_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                  Matrix<std::complex<double> >& k);
    void PBC_RL_NodeToEdge_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                              Vector<std::complex<double> >& f);
    void PBC_RL_NodeToEdge_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                               Matrix<std::complex<double> >& k);
    void PBC_RL_NodeToElement_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                 Vector<std::complex<double> >& f);
    void PBC_RL_NodeToElement_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                  Matrix<std::complex<double> >& k);
    // Periodic and contact transforms of a port face, applied alike to its matrix and right-hand side,
    // so that a port touching tied or dependent nodes keeps their share of the port condition.
    void PortPeriodicContactTransforms(std::vector<int>& nodeIds, Vector<int>& equationIds,
                                       Matrix<std::complex<double> >& k, Vector<std::complex<double> >& f);

    // ------------------------------------------------ singularity layers (modeler_singularity.cpp)
    // Whether the node of the id lies in any layer of the singular zone (marked or reached).
    bool IsSingularNode(int id) const;
    void FindSing2L(int* ids);
    void FindSing3L(int* ids);
    void FindSing4L(int* ids);
    void FindSing5L(int* ids);
    void FindSing6L(int* ids);
    void IniEraseExtraNodes();
    void EndEraseExtraNodes();
    // Edge-length scratch over the tetrahedra given: the longest and the shortest edge seen so far.
    void CalculateDistToSing(int* ids, std::vector<boost::shared_ptr<Node> > nodes);

    // ------------------------------------------------ integration geometry (modeler_geometry.cpp)
    // Absolute volume of the straight tetrahedron of the first four nodes.
    double VolumeOfTetrahedra(std::vector<boost::shared_ptr<Node> > const& nodes);
    // Area of the straight triangle of the first three nodes.
    double AreaOfTriangle(std::vector<boost::shared_ptr<Node> >& nodes);
    // Surface Jacobian |T_xi x T_eta| of the six-node triangle at the points (xi, eta).
    void Calculate_detJ(std::vector<double>& detJ, std::vector<double>& xi, std::vector<double>& eta,
                        std::vector<boost::shared_ptr<Node> >& nodes);
    // Signed Jacobian determinant of the ten-node tetrahedron at the points (xi, eta, zeta).
    void Calculate_detJ(std::vector<double>& detJ, std::vector<double>& xi, std::vector<double>& eta,
                        std::vector<double>& zeta, std::vector<boost::shared_ptr<Node> >& nodes);
    // Natural derivatives of the ten-node tetrahedron's shape functions: 10 rows (nodes) by one
    // column per point.
    void NaturalDerivatives3D_2ndQ(Matrix<double>& dNdXi, Matrix<double>& dNdEta, Matrix<double>& dNdZeta,
                                   std::vector<double>& xi, std::vector<double>& eta, std::vector<double>& zeta);

    // ------------------------------------------------ result mesh (modeler_ho_mesh.cpp)
    // Linear tetrahedra that cut a high-order tetrahedron for the result mesh, each row four node
    // ids and the property id. The quadratic cut takes the ten ids in canonical order and gives 8
    // rows; the element cut takes the four corners and gives 1, 8, 27 or 64 rows by the element
    // order. Rows are appended in writing order.
    static void CutQuadraticTetrahedron(int const* nodes, int propertyId, std::vector<std::vector<int> >& rows);
    void CutIntoLinearTetrahedra(int* corners, int propertyId, std::vector<std::vector<int> >& rows);

    // ------------------------------------------------ statement places and repeated statements
    // (modeler_statements.cpp)
    // Index of a script name in statementScripts, added when new.
    int ScriptIndex(std::string const& name);
    // "line 12 of guide-1.dat" ("line 12" in a script without a name), or "" for no known place.
    std::string PlaceText(StatementPlace const& place) const;
    // The keyword and the place of the statement being run: "VE at line 12 of guide-1.dat", or "VE".
    std::string StatementName(char const* keyword) const;
    // The same for the statement at `place`.
    std::string StatementText(char const* keyword, StatementPlace const& place) const;
    // Writes the first `count` corners, separated by ", ".
    static void WriteCorners(std::ostream& out, int const* corners, int count);
    // Records an element or face of the current build, refusing one already given in the build over
    // the same corners (and, for sources and integrals, the same data). `count` corners are read.
    void RecordBuildElement(ElementKind kind, int const* corners, int count, double data, char const* keyword);
    // Records an element of the running stage that derives fields from the solve (its name `stage`,
    // "CalculateJ"), refusing one the stage was given already, as the build refuses it.
    void RecordStageElement(ElementKind kind, int const* corners, int count, double data, char const* keyword,
                            char const* stage);
    // Records a wall face collected for the next build start. Every face statement is collected;
    // returns true only for a face new to the run: neither in force (applied by a build start) nor
    // collected since the last build start. Refuses the face given already since the last build start
    // by another statement (the same statement read again by a later stage is accepted). A face not
    // in force waits for the next build start; the first such face warns while the build of the last
    // build start has not solved.
    bool RecordWallFace(ElementKind kind, int const* corners, char const* keyword);
    // A new build: the elements of the previous one may be given again.
    void ForgetBuildElements();
    // The projection (integral) sums were used up: the port faces (integration elements) may be given again.
    void ForgetProjections();
    void ForgetIntegrals();
    // Drop the projection (integral) sums that no report used, with a warning naming their first
    // statement and `where` they are dropped: at a build start, at a solve, and at the end of the run.
    void DropUnusedProjections(std::string const& where);
    void DropUnusedIntegrals(std::string const& where);
    // "the 8 projection statements from PRWP at line 3 of guide-5.dat on, measured on the solution at 8e+09 Hz".
    std::string SumsOriginText(SumsOrigin const& origin, char const* kind) const;
    // Build start: the collected wall faces are applied and stay in force for the rest of the run.
    void MarkWallFacesApplied();
    // Refuses a solve while wall faces given after the last build start wait for the next one;
    // otherwise notes that the build of the last build start has solved.
    void CheckNoWallFacesWaiting();
    // Refuses the solve statement of a build into which no volume element ("VE") was read: its
    // system holds no field of the mesh (port faces and sources alone), and its results would mean
    // nothing. Before any build start nothing is refused here: the solve finds no system then.
    void CheckBuildHasTetrahedra() const;
    // Refuses a solve while contact pairs collected since the last build start wait for the next
    // one, which alone applies them.
    void CheckNoContactPairsWaiting() const;
    // Refuses a port face ("RWP", "COP" and their projections) whose property's data are no
    // rectangle (sides r0-P2 and r0-P3 not perpendicular), or with a corner outside its port's
    // rectangle (r0, P2, P3), or whose corners span a larger ratio of distances from r0 than the
    // radii b/a of a coaxial port, beyond what rounding of the coordinates allows; otherwise keeps
    // the face for the checks of its port when the port is complete. `nodes` holds at least its
    // corners; `properties` are the port data, already read by the face's element; `excitation` its
    // share of the right-hand side, if it has one. (modeler_ports.cpp)
    void RecordPortFace(unsigned propertyId, Properties& properties, int const* corners,
                        std::vector<boost::shared_ptr<Node> > const& nodes, bool coaxial, bool projection,
                        char const* keyword, Vector<std::complex<double> > const* excitation = nullptr);
    // Port numbers run from 0 to this: each port's report file and console line then name it apart
    // from every other (S11000000.dat for the largest).
    static constexpr double LargestPortNumber = 999999.0;
    // Called by RecordPortFace with the face's port data: refuses a port number that is not from 0
    // to LargestPortNumber, or whose console line or report file is not named by it alone; warns
    // once per port number and run of a rectangular port whose frequency lies below the cut-off of
    // its TE10 mode. (modeler_port_data.cpp)
    void CheckPortNumberAndCutOff(unsigned propertyId, PortData const& data, bool coaxial, char const* keyword);
    // Refuses a port or projection face (`projection`) that is a wall face too, of any kind, naming
    // both statements: a wall in force or, for a port face, one given since the build start.
    void CheckPortFaceIsNoWall(PortFaceRecord const& face, bool projection) const;
    // At the solve: checks every port of the build (CheckPortPlane), and warns once per property id
    // and run of a port face that two tetrahedra of the build share.
    void CheckPortFaces();
    // Checks every port, by its number, once it is complete (CheckPortPlane): the ports of the build
    // at the solve; when `withProjections`, as the scattering parameters are formed, each port that
    // projection faces use, with its projection faces.
    void CheckCompletePorts(bool withProjections) const;
    // Refuses the faces `faces` of the port numbered `portNumber`, whatever their property ids, when
    // the faces of one property id, or of the whole port, do not lie in one plane within rounding,
    // naming the two faces farthest apart across it, or a curved face's middle node off it; when the
    // sides of a rectangular port's data leave that plane; and when the distances of a coaxial port's
    // corners from r0 do not run from the inner radius to the outer one at one scale of the radii.
    void CheckPortPlane(double portNumber, std::vector<PortFaceRecord const*> const& faces,
                        bool withProjections) const;
    // What the port numbered 0 of the build is, when the right-hand side is zero: the first of its
    // faces and why it excites nothing; empty when the build has no port numbered 0.
    std::string ExcitedPortWithoutExcitation() const;
    // The port faces of the build, and with them the projection faces, are forgotten.
    void ForgetPortFaces();
    // At the solve: refuses a face statement of the build (walls in force, "FF", "GRC", "RWP", "COP",
    // "PSIE") whose corners are no face of one of the build's tetrahedra, naming it; keeps the
    // tetrahedra around each node so that the faces given after the solve are checked as they come.
    // (modeler_mesh_faces.cpp)
    void CheckFacesOfMesh();
    // Refuses the face of a statement given after the solve that is no face of a tetrahedron of the
    // build; nothing before the solve or with curved elements.
    void CheckFaceOfMesh(int kind, int const* corners, StatementPlace const& place) const;
    // The number of the build's tetrahedra kept by CheckFacesOfMesh that have the three corners
    // (two for a face inside the mesh, one on its boundary); 0 when none are kept.
    unsigned MeshTetrahedraWithFace(int const* corners) const;
    // Drops the tetrahedra kept by CheckFacesOfMesh.
    void ForgetMeshTetrahedra();
    // Indexes tetrahedra (four corner ids each in `corners`) by corner: the tetrahedra around node
    // id n are ofNode[start[n]] to ofNode[start[n + 1] - 1]; start covers the ids up to the largest
    // corner.
    static void IndexTetrahedraByNode(std::vector<int> const& corners, std::vector<std::size_t>& start,
                                      std::vector<unsigned>& ofNode);
    // Refuses a tetrahedron with a repeated corner, naming the corner.
    void CheckDistinctCorners(int const* ids, char const* keyword) const;
    // Refuses a tetrahedron with a repeated corner or without volume (below 1e-12 times the cube
    // of its longest edge); `nodes` holds at least its four corners.
    void CheckTetrahedronShape(int const* ids, std::vector<boost::shared_ptr<Node> > const& nodes,
                               char const* keyword);

    // ------------------------------------------------ split interfaces (modeler_split_nodes.cpp)
    // Records the four corners of a tetrahedron read by any stage (the statement `keyword`); a corner
    // that a "VEQ" statement gave an edge as its middle node is refused.
    void RecordTetrahedronCorners(int const* ids, char const* keyword);
    // Warns, once per run, when nodes of tetrahedra (corners, and the high-order nodes of the current
    // order on edges and faces at a split) share a position and neither a contact pair nor a periodic
    // pairing ties them (a split interface whose contact statements are missing); the two sides of a
    // walled sheet are not counted. Looks again only when tetrahedra or nodes were added since the
    // last look.
    void WarnUntiedCoincidentCorners();
    // Edges of the build's wall faces with a sector of tetrahedra around them (between the wall
    // faces that have the edge) of over 255 degrees, and no singular corner (modeler_wall_edges.cpp):
    // counted among `tetrahedra` once per build start (there when the stages before it read them,
    // else at the first solve), warned of once per run. The same look warns of singular marks that
    // act nowhere.
    void LookForReentrantWallEdges(std::vector<int> const& tetrahedra);
    // Adds the wall edges on periodic faces whose sector, joined to that of the edge tied to them on
    // the other side, is re-entrant: once the faces are tied (called by WarnReentrantWallEdges).
    void CountReentrantSeamEdges();
    void WarnReentrantWallEdges();
    // The dihedral angle of a curved tetrahedron at its edge a-b, c and d its other corners: between
    // the tangents of its sides at the edge's ends, the mean of the two.
    double CurvedDihedralAngle(int a, int b, int c, int d);
    // Warns, once per run, of the nodes marked by "Sg.Fix" that are no corner of `tetrahedra`: a mark
    // acts through the corners of the tetrahedra, so such a mark changes nothing
    // (modeler_singularity.cpp).
    void WarnInertSingularMarks(std::vector<int> const& tetrahedra);
    // At the solve, when the port faces are known: warns, once per run, of the wall nodes on the inner
    // or outer radius of a coaxial port that carry no singular mark (modeler_singularity.cpp).
    void WarnUnmarkedCoaxialConductors();

    // ------------------------------------------------ helpers shared by the files
    // Node of a 1-based id; refuses ids outside the model.
    boost::shared_ptr<Node> NodeOfId(int id, char const* operation);
    // Why the corners a, b, c are no face of one of the tetrahedra whose high-order nodes were made
    // (a corner that is a high-order node or no corner of any, two corners that are no edge, three
    // that are no face), or "" where those tetrahedra leave it open.
    std::string FaceMisfit(int a, int b, int c) const;
    // Node list of an id list; refuses a list that is not exactly as long as the element takes.
    void FetchNodes(std::vector<int> const& ids, std::size_t needed, char const* operation,
                    std::vector<boost::shared_ptr<Node> >& nodes);
    // Property set of an id; refuses an id without one.
    boost::shared_ptr<Properties> PropertiesOfId(unsigned propertyId, char const* operation);
    // Refuses a material of zero magnetic permeability, naming the statement and the property id.
    void CheckPermeability(Properties const& properties, unsigned propertyId, char const* operation) const;
    // Refuses element generation while the solve has released the system.
    void CheckSystemOpen(char const* operation);
    // ------------------------------------------------ the solve's record (modeler_solution_record.cpp)
    // The solve: what it was solved on, with the property values its elements took and no change
    // since; the property values taken from now on belong to the next build.
    void RecordSolve();
    // A build (or the next frequency of a sweep) starts its system: from now until its solve the
    // property values its elements take are kept (PropertyTakings).
    void OpenBuildTakings();
    // A stage released high-order nodes; once since a solve of order 2 or more (whose solution
    // holds values at them), the record keeps the stage and its place.
    void RecordNodesReleased(char const* stage);
    // A stage made high-order nodes since a solve: they hold no solved values; the record keeps the
    // stage and its place (once).
    void RecordNodesMade(char const* stage);
    // A property statement about to give property `propertyId` a value. Refused while the build's
    // system is open when its elements took another value of it (the solve solves what they took);
    // after a solve that took it, another value than the solve's is recorded as a change since it,
    // and the solve's value given back clears it.
    template <class T>
    void RecordPropertyGiven(unsigned propertyId, Variable<T> const& variable, T const& value);
    void RefuseAssembledPropertyChange(unsigned propertyId, std::string const& name,
                                       ModelerRecords::TakenValue const& taken) const;
    // Refuses an element that reads the solution (derived fields, projections, integrals) before any
    // solve, at another order, curved option or frequency than the solve's, after nodes holding solved
    // values were released (or nodes were made), or with a property among `taken` (of the element's
    // property id) left with another value than the solve took; `ids` are the element's nodes,
    // corners first.
    void CheckSolutionRead(std::vector<int> const& ids, std::size_t corners, char const* operation,
                           unsigned propertyId = 0, std::vector<TakenProperty> const& taken = {}) const;
    // Refuses reading the solution's nodal values (`operation` names the statement, place included)
    // after nodes holding solved values were released or nodes were made; with
    // `atFrequency`, also at another frequency than the solve's.
    void CheckNodalSolution(std::string const& operation, bool atFrequency = false) const;
    // Refuses a reader of the solution (`operation` names it, `reading` says what it reads) before
    // any solve (the statements that read it call it first; the operations alone compute with the
    // values the nodes hold).
    void CheckSolved(std::string const& operation, char const* reading) const;
    std::string NodesChangeText() const;
    // Refuses a result mesh ("PrintHOMesh", `operation` with its place) that would give the ids of
    // released nodes, at which results of the solution were printed, to the nodes now holding them.
    void CheckResultMesh(std::string const& operation) const;
    // A stage that derives fields from the solution element by element ("\"ProblemType = CalculateH\""
    // and the like) starts: refused before any solve, and when a field it reads (`sources`, by
    // variable key) was derived from an earlier solve; `products` are then derived from this solve.
    void StartDerivingStage(char const* stage, std::vector<unsigned> const& sources,
                            std::vector<std::pair<unsigned, std::string> > const& products);
    // A field (variable key and name) derived from the last solve by `statement` (place included).
    void NoteDerived(unsigned key, std::string const& name, std::string const& statement);
    // Refuses reading a field derived from an earlier solve than the last (`operation` names the
    // reader, place included); a field never derived passes.
    void CheckDerived(std::string const& operation, unsigned key) const;
    // Number of nodes of a tetrahedron or triangle at the current order.
    std::size_t VolumeNodeCount() const;
    std::size_t SurfaceNodeCount() const;
    // Fixes one nodal component at zero in the systems to come (slot 0, 1, 2 = cEx, cEy, cEz); the
    // node keeps the value of the last solve until the next solve.
    void ZeroAndFix(Node& node, int slot);
    // The same for a wall frame: a component it finds free is recorded as the frame's own
    // (wallFixedSlots), and ReleaseWallFrame frees it again before the frame is made again.
    void FixForWallFrame(Node& node, int slot);
    void ReleaseWallFrame(unsigned nodeId);

    // ================================================================ members, in declaration order
    // (and, in the records the Modeler derives from, the state of single concerns)
    std::complex<double> complexZero;
    boost::shared_ptr<Model> model;
    CSRMatrix<std::complex<double> > systemMatrix;
    Vector<std::complex<double> > solution;
    Vector<std::complex<double> > rightHandSide;
    time_t buildStartTime;
    time_t buildEndTime;
    double frequency;
    std::set<boost::shared_ptr<Dof>, ComparePDof> dofSet;
    std::map<unsigned, std::vector<double> > nodalNormals;
    String caseName;
    bool areaWeightedNormals;
    int freeEquationCount;
    // The statements summed in portProjections and in the integral maps.
    SumsOrigin projectionsOrigin, integralsOrigin;
    unsigned int elementOrder;
    bool curvedElements;
    bool modeExy3D;
    bool modeEz3D;
    bool modeEa3D;
    std::vector<bool> usedByVolume;

    // Bookkeeping of this implementation.
    // The statement that set the current frequency (empty when no statement did).
    std::string frequencySource;
    // Number of element contributions written into the matrix or right-hand side since the rows
    // were last created empty.
    unsigned long assembledContributions;
    // Number of degrees of freedom when the equations were last numbered; nodes added after that
    // have no equation ids yet.
    std::size_t numberedDofCount;
};

template <class T>
void Modeler::RecordPropertyGiven(unsigned propertyId, Variable<T> const& variable, T const& value)
{
    std::pair<unsigned, unsigned> const key(propertyId, variable.Key());
    // The value a record holds: that of the function taken, or the zero value where none was stored.
    auto const valueOf = [](ModelerRecords::TakenValue const& taken) {
        return taken.function ? boost::static_pointer_cast<PropertyFunction<T> >(taken.function)->getValue() : T();
    };
    ModelerRecords::TakenValues::const_iterator const assembled = buildTaken.find(key);
    if (takingOpen && assembled != buildTaken.end() && !ModelerRecords::SameValue(valueOf(assembled->second), value))
        RefuseAssembledPropertyChange(propertyId, variable.Name(), assembled->second);
    ModelerRecords::TakenValues::const_iterator const used = solved.taken.find(key);
    if (used == solved.taken.end())
        return;
    if (ModelerRecords::SameValue(valueOf(used->second), value))
        solved.changedProperties.erase(key);
    else
        solved.changedProperties[key] = currentStatement;
}

} // namespace Oxlume

#endif
