// Callbacks that create a model's vertex and index buffers while the model is read: the default one buffer
// per stream, and the shared forms that put every model of a collection into one pair of buffers.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace qhgl {

class IInputStream;
class CGraphicsDevice;
class CVertexBuffer;
class CIndexBuffer;
class CModelData;

// What the model reader asks for one vertex stream, and what it gets back.
struct S_MODEL_VERTEX_STREAM_DESC {
    u32 stride = 0; // bytes
    u32 vertexCount = 0;
    u32 usage = 0;
};
struct S_MODEL_VERTEX_STREAM_RESULT {
    u32 stride = 0;
    u32 byteOffset = 0;              // of the stream in its buffer
    CVertexBuffer* buffer = nullptr; // one reference for the model; null while a deferred block stages it
};
struct S_MODEL_INDEX_DESC {
    u32 indexCount = 0;
    u32 bitsPerIndex = 16; // 16 or 32
    u32 usage = 0;
};
struct S_MODEL_INDEX_RESULT {
    u32 firstIndex = 0;
    CIndexBuffer* buffer = nullptr;
};

// The buffer tables of a loaded model that a deferred shared callback fills in once its buffers exist.
struct S_MODEL_BUFFER_TABLES {
    u32 vertexBufferCount = 0;
    CVertexBuffer** vertexBuffers = nullptr;
    u32 indexBufferCount = 0;
    CIndexBuffer** indexBuffers = nullptr;
};

// The model reader's callback. The default creation makes one buffer per call from the stream's bytes.
class ICreateModelDataCallBack {
public:
    ICreateModelDataCallBack() = default;
    ICreateModelDataCallBack(const ICreateModelDataCallBack&) = delete;
    ICreateModelDataCallBack& operator=(const ICreateModelDataCallBack&) = delete;
    virtual ~ICreateModelDataCallBack() = default;

    virtual bool CreateVertexBuffer(S_MODEL_VERTEX_STREAM_RESULT* result, u64* bytesRead,
                                    const S_MODEL_VERTEX_STREAM_DESC* desc, IInputStream* stream,
                                    CGraphicsDevice* device);
    virtual bool CreateIndexBuffer(S_MODEL_INDEX_RESULT* result, u64* bytesRead,
                                   const S_MODEL_INDEX_DESC* desc, IInputStream* stream,
                                   CGraphicsDevice* device);
    virtual void LockVertexBuffer(CVertexBuffer* buffer, void** out, u32 mode);
    virtual void UnlockVertexBuffer(CVertexBuffer* buffer);
    virtual u32 HashName(const char* text, u32 maximumLength);
    virtual bool IsSameName(const char* a, const char* b);
};

// Made on the stack for the length of one call, for data that cannot go into shared buffers.
class CDefaultModelDataCallBack final : public ICreateModelDataCallBack {
public:
    ~CDefaultModelDataCallBack() override = default;
};

// Writes every model's vertex and 16-bit index data into one vertex buffer and one index buffer, created
// first and filled while mapped. The totals given to BeginSharedBuffers bound every write.
class CSharedBufferModelDataCallBack : public ICreateModelDataCallBack {
public:
    CSharedBufferModelDataCallBack() = default;
    // Unmaps what is still mapped, releases the index buffer, then the vertex buffer.
    ~CSharedBufferModelDataCallBack() override;

    bool CreateVertexBuffer(S_MODEL_VERTEX_STREAM_RESULT* result, u64* bytesRead,
                            const S_MODEL_VERTEX_STREAM_DESC* desc, IInputStream* stream,
                            CGraphicsDevice* device) override;
    bool CreateIndexBuffer(S_MODEL_INDEX_RESULT* result, u64* bytesRead, const S_MODEL_INDEX_DESC* desc,
                           IInputStream* stream, CGraphicsDevice* device) override;

    virtual bool BeginSharedBuffers(u32 vertexBytes, u32 indexBytes, CGraphicsDevice* device);
    // Nothing here: the buffers were handed out with every stream.
    virtual void AttachSharedBuffers(CModelData* model, u32 modelIndex);
    virtual bool LockSharedBuffers();
    virtual bool EndSharedBuffers();

    // Drops the callback's own references to the shared buffers (index first).
    void ReleaseSharedBuffers();

    u32 m_vertexUsage = 2;
    u32 m_indexUsage = 2;
    u32 m_indexFormat = 3; // 1 once begun: 16-bit indices
    CVertexBuffer* m_vertexBuffer = nullptr;
    CIndexBuffer* m_indexBuffer = nullptr;
    u8* m_vertexWrite = nullptr;
    u8* m_indexWrite = nullptr;
    u32 m_vertexOffset = 0;
    u32 m_indexOffset = 0;

protected:
    // The writes of both forms: bounded by the totals, the result's buffer left to the caller.
    bool WriteVertexData(S_MODEL_VERTEX_STREAM_RESULT* result, u64* bytesRead,
                         const S_MODEL_VERTEX_STREAM_DESC* desc, IInputStream* stream);
    bool WriteIndexData(S_MODEL_INDEX_RESULT* result, u64* bytesRead, const S_MODEL_INDEX_DESC* desc,
                        IInputStream* stream);
    void Unmap();

    u32 m_vertexCapacity = 0;
    u32 m_indexCapacity = 0;
};

// Stages all data in one allocator block and creates the two buffers from it at the end; a null staging
// allocator makes it behave exactly like the base class.
class CDeferredSharedBufferModelDataCallBack : public CSharedBufferModelDataCallBack {
public:
    explicit CDeferredSharedBufferModelDataCallBack(IMemoryAllocator* stagingAllocator)
        : m_stagingAllocator(stagingAllocator) {}
    ~CDeferredSharedBufferModelDataCallBack() override;

    bool CreateVertexBuffer(S_MODEL_VERTEX_STREAM_RESULT* result, u64* bytesRead,
                            const S_MODEL_VERTEX_STREAM_DESC* desc, IInputStream* stream,
                            CGraphicsDevice* device) override;
    bool CreateIndexBuffer(S_MODEL_INDEX_RESULT* result, u64* bytesRead, const S_MODEL_INDEX_DESC* desc,
                           IInputStream* stream, CGraphicsDevice* device) override;
    bool BeginSharedBuffers(u32 vertexBytes, u32 indexBytes, CGraphicsDevice* device) override;
    void AttachSharedBuffers(CModelData* model, u32 modelIndex) override;
    bool LockSharedBuffers() override;
    bool EndSharedBuffers() override;

    // Stores the shared buffers (one reference each) in every empty entry of the tables; entries that
    // already hold a buffer stay.
    void AttachSharedBuffersToTables(S_MODEL_BUFFER_TABLES* tables);

private:
    void FreeStaging();

    CGraphicsDevice* m_device = nullptr;
    IMemoryAllocator* m_stagingAllocator;
    u32 m_vertexTotal = 0;
    u32 m_indexTotal = 0;
    u8* m_staging = nullptr;
};

// The model reader: one complete model from the stream's position, buffers made through the callback
// (null: the default creation). The model reader is not part of this library yet; until it is, this
// answers null and reads nothing.
CModelData* CreateG1MModelData(IInputStream* stream, CGraphicsDevice* device, IMemoryAllocator* allocator,
                               ICreateModelDataCallBack* callback);
// The buffer tables of a loaded model; false until the model reader exists.
bool GetModelDataBufferTables(CModelData* model, S_MODEL_BUFFER_TABLES* out);
// The vertex positions of a model's first mesh group (one point per vertex of every submesh, decoded from
// each declaration's position element) with the model's bounding box; the point array comes from the
// allocator with the tag. False when a vertex buffer cannot be read or memory runs out; false until the
// model reader exists.
struct S_MODEL_POSITIONS {
    S_VECTOR4 boxMinimum{};
    S_VECTOR4 boxMaximum{};
    S_VECTOR4* points = nullptr;
    u32 count = 0;
};
bool GetModelDataPositions(CModelData* model, IMemoryAllocator* allocator, const AllocationTag* tag,
                           S_MODEL_POSITIONS* out);
// Drops one reference of a model from CreateG1MModelData.
void ReleaseModelData(CModelData* model);

} // namespace qhgl
