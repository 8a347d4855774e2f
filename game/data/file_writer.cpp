// Replacing file writes and the "FileWriter" thread.
#include "game/data/file_writer.h"

#include "platform/fs/file.h"

plat::E_FS_ERROR WriteFileReplacing(const std::string& path, const void* data, size_t size) {
    const std::string temporary = path + ".tmp";
    plat::E_FS_ERROR error = plat::E_FS_ERROR::OK;
    {
        plat::CFile file;
        error = file.Open(temporary, plat::E_FILE_ACCESS::WRITE, plat::E_FILE_CREATE::CREATE_ALWAYS);
        if (error != plat::E_FS_ERROR::OK) {
            return error;
        }
        size_t written = 0;
        error = size == 0 ? plat::E_FS_ERROR::OK : file.Write(data, size, &written);
        if (error == plat::E_FS_ERROR::OK && written != size) {
            error = plat::E_FS_ERROR::IO_ERROR;
        }
        if (error == plat::E_FS_ERROR::OK) {
            error = file.Flush();
        }
    }
    if (error == plat::E_FS_ERROR::OK) {
        error = plat::RenameFile(temporary, path, true);
    }
    if (error != plat::E_FS_ERROR::OK) {
        plat::RemoveFile(temporary);
    }
    return error;
}

CFileWriter::~CFileWriter() {
    StopThread();
}

bool CFileWriter::StartThread() {
    return m_service.Start("FileWriter", &CFileWriter::ThreadMain, this);
}

void CFileWriter::StopThread() {
    m_service.Stop();
}

uint32_t CFileWriter::PostWrite(const std::string& path, const void* data, size_t size) {
    if (!m_service.IsServing()) {
        return 0;
    }
    uint32_t ticket = 0;
    {
        plat::CCriticalSectionGuard guard(m_lock);
        ticket = m_nextTicket++;
        if (m_nextTicket == 0) {
            m_nextTicket = 1;
        }
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_queue.push_back(S_JOB{ticket, path, std::vector<uint8_t>(bytes, bytes + size)});
    }
    m_service.Wake();
    return ticket;
}

E_FILE_WRITE_STATE CFileWriter::GetState(uint32_t ticket) {
    plat::CCriticalSectionGuard guard(m_lock);
    for (const S_JOB& job : m_queue) {
        if (job.ticket == ticket) {
            return E_FILE_WRITE_STATE::QUEUED;
        }
    }
    for (const S_RESULT& result : m_results) {
        if (result.ticket == ticket) {
            return result.state;
        }
    }
    // The one being written has left the queue but has no result yet.
    return ticket != 0 && ticket == m_inFlight ? E_FILE_WRITE_STATE::QUEUED : E_FILE_WRITE_STATE::NONE;
}

E_FILE_WRITE_STATE CFileWriter::Wait(uint32_t ticket) {
    for (;;) {
        const E_FILE_WRITE_STATE state = GetState(ticket);
        if (state != E_FILE_WRITE_STATE::QUEUED) {
            return state;
        }
        m_finished.Wait(10);
    }
}

uint32_t CFileWriter::ThreadMain(void* self) {
    CFileWriter* writer = static_cast<CFileWriter*>(self);
    for (;;) {
        S_JOB job;
        bool have = false;
        {
            plat::CCriticalSectionGuard guard(writer->m_lock);
            if (!writer->m_queue.empty()) {
                job = std::move(writer->m_queue.front());
                writer->m_queue.pop_front();
                writer->m_inFlight = job.ticket;
                have = true;
            }
        }
        if (have) {
            const plat::E_FS_ERROR error = WriteFileReplacing(job.path, job.bytes.data(), job.bytes.size());
            {
                plat::CCriticalSectionGuard guard(writer->m_lock);
                writer->m_results.push_back(S_RESULT{job.ticket, error == plat::E_FS_ERROR::OK
                                                                     ? E_FILE_WRITE_STATE::DONE
                                                                     : E_FILE_WRITE_STATE::FAILED});
                writer->m_inFlight = 0;
                if (writer->m_results.size() > kKeptResults) {
                    writer->m_results.pop_front();
                }
            }
            writer->m_finished.Set();
            continue;
        }
        if (writer->m_service.IsQuitRequested()) {
            return 0;
        }
        writer->m_service.WaitForWork();
    }
}
